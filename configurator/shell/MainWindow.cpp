#include "configurator/shell/MainWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>

namespace dravolt {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    ui.setupUi(this);
    ui.console->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The layout follows the area under the menu bar.
    ui.canvas->installEventFilter(this);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.canvas && event->type() == QEvent::Resize)
        emit resized();
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace dravolt
