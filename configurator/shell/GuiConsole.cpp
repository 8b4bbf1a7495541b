#include "configurator/shell/GuiConsole.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace dravolt {

void GuiConsole::line(const std::string& text) {
    if (!box_)
        return;
    QTextDocument* doc = box_->document();
    QScrollBar* bar = box_->verticalScrollBar();
    const int before = bar->value();
    const int blocks = doc->blockCount();
    QString qtext = QString::fromStdString(text);
    if (doc->isEmpty()) {
        box_->setPlainText(qtext);
    } else {
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(qtext);
        cursor.insertBlock();
    }
    // At the top the newest line stays in sight; a user reading older lines
    // further down keeps them in place while new ones arrive above.
    bar->setValue(before == 0 ? 0 : before + (doc->blockCount() - blocks));
}

std::vector<std::string> GuiConsole::lines() const {
    std::vector<std::string> result;
    if (!box_ || box_->document()->isEmpty())
        return result;
    for (QTextBlock block = box_->document()->begin(); block.isValid(); block = block.next())
        result.push_back(block.text().toStdString());
    return result;
}

void GuiConsole::clear() {
    if (box_)
        box_->clear();
}

}  // namespace dravolt
