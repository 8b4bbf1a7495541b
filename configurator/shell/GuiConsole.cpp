#include "configurator/shell/GuiConsole.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace dravolt {

void GuiConsole::line(const std::string& text) {
    if (!box_)
        return;
    QTextDocument* doc = box_->document();
    QString qtext = QString::fromStdString(text);
    if (doc->isEmpty()) {
        box_->setPlainText(qtext);
    } else {
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(qtext);
        cursor.insertBlock();
    }
    // Keep the newest line in sight.
    box_->verticalScrollBar()->setValue(0);
}

void GuiConsole::clear() {
    if (box_)
        box_->clear();
}

}  // namespace dravolt
