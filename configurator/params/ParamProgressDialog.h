#pragma once
// The progress pop-up of a read or a download: a modal dialog with one bar
// from 0 to 100, made for each transfer and gone when it ends.

#include "configurator/params/ParamTransfer.h"

#include <QPointer>
#include <QProgressDialog>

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
    QPointer<QWidget> parent_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace dravolt
