#include "configurator/params/ParamProgressDialog.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace dravolt {

// The transfer holds the bus and blocks this thread. Running the event loop
// here would dispatch timer ticks and clicks (the status poll among them)
// into the middle of it, so the pop-up only takes its own posted events
// (layout) and paints itself; while a request waits on the line, the
// configurator's delay keeps every window painted (QtDelay).
void ParamProgressDialog::paint() {
    QCoreApplication::sendPostedEvents(dialog_, 0);
    dialog_->repaint();
}

void ParamProgressDialog::begin() {
    end();
    dialog_ = new QProgressDialog(parent_);
    dialog_->setObjectName(QStringLiteral("ParamProgress"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setCancelButton(nullptr);
    // The bar is set directly: QProgressDialog::setValue() of a modal dialog
    // runs the event loop.
    bar_ = new QProgressBar(dialog_);
    dialog_->setBar(bar_);
    dialog_->setRange(0, 100);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    bar_->setValue(0);
    showCount(0);
    dialog_->show();
    ++shown;
    paint();
}

void ParamProgressDialog::setPercent(double percent) {
    if (!dialog_)
        return;
    bar_->setValue(static_cast<int>(percent));
    showCount(percent);
    bar_->repaint();
}

// The registers moved so far, of all 200, above the bar.
void ParamProgressDialog::showCount(double percent) {
    const int moved = static_cast<int>(percent * kParamCount / 100.0 + 0.5);
    dialog_->setLabelText(QStringLiteral("%1 / %2").arg(moved).arg(kParamCount));
}

void ParamProgressDialog::end() {
    if (dialog_) {
        dialog_->hide();
        delete dialog_.data();
    }
}

}  // namespace dravolt
