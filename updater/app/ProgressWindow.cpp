#include "updater/app/ProgressWindow.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace dravolt {

namespace {
// A run writes a few dozen lines; a loader that answers "Protection error"
// without end repeats its erase line for as long as the window stays open.
// The console keeps the newest lines of such a run rather than all of them.
constexpr int kConsoleLineLimit = 5000;
}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    ui.console->setMaximumBlockCount(kConsoleLineLimit);
    connect(ui.progOK, &QPushButton::clicked, this, &ProgressWindow::progOK);
}

void ProgressWindow::appendLines(const QStringList& lines) {
    // One block of text per batch: far cheaper than a call per line.
    ui.console->appendPlainText(lines.join(QLatin1Char('\n')));
    ui.console->verticalScrollBar()->setValue(ui.console->verticalScrollBar()->maximum());
    emit linesAppended(lines);
}

void ProgressWindow::clearConsole() { ui.console->clear(); }

QStringList ProgressWindow::consoleLines() const {
    QString text = ui.console->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void ProgressWindow::setProgress(double percent) {
    ui.progress->setValue(static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0))));
}

void ProgressWindow::setProgressVisible(bool visible) { ui.progress->setVisible(visible); }

void ProgressWindow::setOkDimmed(bool dimmed) { ui.progOK->setEnabled(!dimmed); }

void ProgressWindow::showFinished() {
    if (!ui.runState->isHidden())
        return;  // the finished step repeats; the verdict stays as it is
    ui.runState->setText(succeeded_
                             ? QCoreApplication::translate("ProgressWindow", "Programmed successfully.")
                             : QCoreApplication::translate("ProgressWindow", "Not programmed: see the last line."));
    ui.runState->setStyleSheet(succeeded_ ? QStringLiteral("color: #1a7f37; font-weight: bold;")
                                          : QStringLiteral("color: #c62828; font-weight: bold;"));
    ui.runState->show();
}

void ProgressWindow::progOK() { emit stopRequested(); }

void ProgressWindow::panelprgCB() { emit stopRequested(); }

void ProgressWindow::reject() { panelprgCB(); }

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // The window goes when the run has stopped, not before.
    event->ignore();
    panelprgCB();
}

}  // namespace dravolt
