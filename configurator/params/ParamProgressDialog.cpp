#include "configurator/params/ParamProgressDialog.h"

#include <QCoreApplication>

namespace dravolt {

void ParamProgressDialog::begin() {
    end();
    dialog_ = new QProgressDialog(parent_);
    dialog_->setObjectName(QStringLiteral("ParamProgress"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setCancelButton(nullptr);
    dialog_->setRange(0, 100);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->setValue(0);
    dialog_->show();
    ++shown;
    // The transfer blocks this thread; let the pop-up appear first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ParamProgressDialog::setPercent(double percent) {
    if (dialog_)
        dialog_->setValue(static_cast<int>(percent));
}

void ParamProgressDialog::end() {
    if (dialog_) {
        dialog_->hide();
        delete dialog_.data();
    }
}

}  // namespace dravolt
