#pragma once
// Asked before a parameter file's values are loaded: the registers they
// change (against the drive, read just before, or against the image when
// the link is closed), each with both values; rows outside their ranges
// marked, and sent only when the user ticks "Send the values outside their
// ranges". OK loads, Cancel sends and stores nothing.

#include "core/params/ParamFileCheck.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace Ui {
class ParamPreviewDialog;
}

namespace dravolt {

constexpr unsigned kOutOfRangeColour = 0xFFC0C0;  // rows outside their ranges

class ParamPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    ParamPreviewDialog(const ParamFileCheck& file, const std::vector<ParamChange>& changes, bool driveRead,
                       QWidget* parent = nullptr);
    ~ParamPreviewDialog() override;

private:
    void allowOk();

    std::unique_ptr<Ui::ParamPreviewDialog> ui_;
    bool outOfRange_ = false;
};

}  // namespace dravolt
