#pragma once
// Motion-test window: positioning and jog settings with their motion
// buttons, the input/output configuration words and two clear buttons. Every
// committed change is written to the drive at once (MotionTest); a refresh
// shows the register image right after all parameters were read.

#include "core/motion/MotionTest.h"
#include "core/params/ParamTransfer.h"
#include "configurator/shell/Localizable.h"

#include <QFrame>
#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace Ui {
class MotionTestWindow;
}

class MotionTestWindow : public QFrame, public dravolt::Localizable {
    Q_OBJECT
public:
    // readAllPara reads all parameters into the register image.
    MotionTestWindow(dravolt::DriveLink& link, std::function<dravolt::TransferResult()> readAllPara,
                     QWidget* parent = nullptr);
    ~MotionTestWindow() override;

    dravolt::MotionTest& motion() { return motion_; }

    void retranslate() override;

public slots:
    // Sets the window up; reads all parameters when the link is already open.
    void initTestPanel();
    // Reads all parameters, then shows the image in the fields.
    void UpdateScopePanel();
    void closeScopepanel();
    void TEST_SCOPECB();
    dravolt::MotionResult MotionTestCB(dravolt::MotionButton button, dravolt::ButtonEvent event);
    dravolt::MotionResult ModBusRegRW(QSpinBox* field);
    dravolt::MotionResult ModBusRegRW32Bit();
    dravolt::MotionResult ModBusIOCFG(dravolt::IoWord which);
    dravolt::MotionResult MB_CLR(uint16_t reg);

signals:
    // Register 94 x 0.01 after each refresh, for the main window's status bar.
    void firmwareVersionChanged(double version);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct IoControls {
        dravolt::IoWord which;
        QSpinBox* function;
        QComboBox* polarity;
        QLineEdit* word;
    };
    struct MotionControl {
        QAbstractButton* button;
        dravolt::MotionButton id;
        bool mouseDown = false;  // the current press came from the mouse
    };
    void connectMotionButton(MotionControl& control);
    MotionControl* motionControl(QObject* object);
    uint16_t registerOf(const QSpinBox* field) const;

    std::unique_ptr<Ui::MotionTestWindow> ui;
    dravolt::DriveLink& link_;
    dravolt::MotionTest motion_;
    std::function<dravolt::TransferResult()> readAllPara_;
    std::vector<IoControls> io_;
    std::vector<MotionControl> buttons_;
};
