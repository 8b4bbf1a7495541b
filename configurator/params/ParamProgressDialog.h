#pragma once
// The progress pop-up of a read or a download: a modal dialog with one bar
// from 0 to 100 and the count of registers moved ("120 / 200"), made for each
// transfer and gone when it ends. It never runs the event loop: nothing else
// may talk to the drive inside a transfer.

#include "core/params/ParamTransfer.h"

#include <QPointer>
#include <QProgressDialog>

class QProgressBar;

namespace dravolt {

class ParamProgressDialog final : public ProgressObserver {
public:
    explicit ParamProgressDialog(QWidget* parent) : parent_(parent) {}
    ~ParamProgressDialog() override { end(); }

    void begin() override;
    void setPercent(double percent) override;
    void end() override;

    QProgressDialog* dialog() const { return dialog_; }
    int shown = 0;  // pop-ups shown so far

private:
    void paint();
    void showCount(double percent);

    QPointer<QWidget> parent_;
    QPointer<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;  // owned by dialog_
};

}  // namespace dravolt
