/*
 * Ties the widgets of the motion-test form to motion_, which carries out the register writes. A
 * committed field, an IO control or a button calls a thin slot that passes the widget's value on.
 * Values come back only in UpdateScopePanel, which runs the read callback and loads the fields
 * with their signals blocked, so that showing a value does not write it. The motion buttons also
 * go through the event filter, which notes a mouse press before Qt reports pressed() and sends the
 * release command when no clicked() will follow.
 */
#include "configurator/motiontest/MotionTestWindow.h"

#include "ui_MotionTestWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <limits>

using namespace dravolt;

// motion_ works on the same link as the window, so the link must outlive both. The panel is set up
// after setupUi, since it needs the widgets.
MotionTestWindow::MotionTestWindow(DriveLink& link, std::function<TransferResult()> readAllPara, QWidget* parent)
    : QFrame(parent),
      ui(std::make_unique<Ui::MotionTestWindow>()),
      link_(link),
      motion_(link),
      readAllPara_(std::move(readAllPara)) {
    ui->setupUi(this);
    initTestPanel();
}

MotionTestWindow::~MotionTestWindow() = default;

void MotionTestWindow::initTestPanel() {
    // The 16-bit fields take any word, so a refresh always shows the register
    // as it is; the pulse count takes any signed 32-bit value.
    for (QSpinBox* field : {ui->ppAcc, ui->ppSpeed, ui->jogAcc, ui->jogDec, ui->jogSpeed}) {
        field->setRange(0, 65535);
        // Without this, typing 1500 would report 1, 15, 150 and 1500 and write each of them to the
        // drive. Now typing is reported on Enter or when the field loses focus.
        field->setKeyboardTracking(false);
        connect(field, &QSpinBox::valueChanged, this, [this, field] { ModBusRegRW(field); });
    }
    ui->ppPulse->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    ui->ppPulse->setKeyboardTracking(false);
    connect(ui->ppPulse, &QSpinBox::valueChanged, this, &MotionTestWindow::ModBusRegRW32Bit);

    io_ = {{IoWord::In1, ui->in1Function, ui->in1Polarity, ui->in1Word},
           {IoWord::In2, ui->in2Function, ui->in2Polarity, ui->in2Word},
           {IoWord::In3, ui->in3Function, ui->in3Polarity, ui->in3Word},
           {IoWord::Out1, ui->out1Function, ui->out1Polarity, ui->out1Word}};
    for (const IoControls& c : io_) {
        c.function->setKeyboardTracking(false);
        const IoWord which = c.which;
        // The lambda keeps the IoWord by value, and ModBusIOCFG looks the row up in io_ again, so
        // no reference to the loop variable outlives the loop.
        connect(c.function, &QSpinBox::valueChanged, this, [this, which] { ModBusIOCFG(which); });
        connect(c.polarity, &QComboBox::activated, this, [this, which] { ModBusIOCFG(which); });
        c.word->setText(QStringLiteral("0"));
    }

    buttons_ = {{ui->moveButton1, MotionButton::Position1},
                {ui->moveButton2, MotionButton::Position2},
                {ui->jogButton1, MotionButton::Jog1},
                {ui->jogButton2, MotionButton::Jog2}};
    // buttons_ must be complete before this loop, because the event filter and the pressed()
    // handler find their entry by searching it.
    for (MotionControl& c : buttons_)
        connectMotionButton(c);

    connect(ui->clearPulseButton, &QPushButton::clicked, this, [this] { MB_CLR(kRegClearPulse); });
    connect(ui->clear16Button, &QPushButton::clicked, this, [this] { MB_CLR(kRegClear16); });
    connect(ui->closeButton, &QPushButton::clicked, this, &MotionTestWindow::closeScopepanel);

    // This read does not fill the fields; UpdateScopePanel does that.
    if (link_.master().ComIsOpen() == 1 && readAllPara_)
        readAllPara_();
}

void MotionTestWindow::retranslate() { ui->retranslateUi(this); }

void MotionTestWindow::connectMotionButton(MotionControl& control) {
    control.button->installEventFilter(this);
    QAbstractButton* button = control.button;
    const MotionButton id = control.id;
    // The press command goes out only for a press of the mouse: a button
    // activated from the keyboard also reports pressed(), and must send
    // nothing but its release command.
    connect(button, &QAbstractButton::pressed, this, [this, button, id] {
        MotionControl* c = motionControl(button);
        if (!c || !c->mouseDown)
            return;
        // The flag is used up by the first pressed(). Qt reports pressed() again when the pointer
        // is dragged off a held button and back onto it, and that must not send a second Press.
        c->mouseDown = false;
        MotionTestCB(id, ButtonEvent::Press);
    });
    connect(button, &QAbstractButton::clicked, this, [this, id] { MotionTestCB(id, ButtonEvent::Commit); });
}

MotionTestWindow::MotionControl* MotionTestWindow::motionControl(QObject* object) {
    for (MotionControl& c : buttons_)
        if (c.button == object)
            return &c;
    return nullptr;
}

// Runs before the button handles the event, so mouseDown is already set when pressed() arrives.
bool MotionTestWindow::eventFilter(QObject* watched, QEvent* event) {
    MotionControl* c = motionControl(watched);
    if (!c)
        return QFrame::eventFilter(watched, event);
    // The second press of a quick pair arrives as a double click instead of a press; without that
    // case it would send no Press.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            c->mouseDown = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A release inside the button is left to clicked(), so one release does not commit twice.
        // On a button 80 pixels wide, letting go at x = 95 is outside and is committed here.
        auto* me = static_cast<QMouseEvent*>(event);
        c->mouseDown = false;
        // Let go outside the button: Qt reports no click, but the user has
        // released it, and a jog must not run on with nothing to stop it.
        if (me->button() == Qt::LeftButton && !c->button->rect().contains(me->position().toPoint()))
            MotionTestCB(c->id, ButtonEvent::Commit);
    }
    return QFrame::eventFilter(watched, event);
}

void MotionTestWindow::UpdateScopePanel() {
    if (readAllPara_)
        readAllPara_();  // a failed read leaves the image as it was; fill from it anyway
    // With the port closed the fields keep what they show and no version is reported.
    if (link_.master().ComIsOpen() != 1)
        return;
    const auto& image = link_.image().RegValue();
    const std::pair<QSpinBox*, uint16_t> words[] = {{ui->ppAcc, kRegPpAcc},
                                                    {ui->ppSpeed, kRegPpSpeed},
                                                    {ui->jogAcc, kRegJogAcc},
                                                    {ui->jogDec, kRegJogDec},
                                                    {ui->jogSpeed, kRegJogSpeed}};
    for (const auto& [field, reg] : words) {
        // An unblocked setValue would emit valueChanged and write the value just read back to the
        // drive.
        const QSignalBlocker quiet(field);
        field->setValue(image[reg]);
    }
    {
        const QSignalBlocker quiet(ui->ppPulse);
        ui->ppPulse->setValue(JoinPulseCount(image[kRegPpPulse], image[kRegPpPulseHigh]));
    }
    motion_.loadIoWords();
    for (const IoControls& c : io_) {
        const uint16_t word = motion_.ioWord(c.which);
        // Unblocked, setting the function would call ModBusIOCFG at once and send the new function
        // with the polarity of the previous word.
        const QSignalBlocker quietFunction(c.function);
        const QSignalBlocker quietPolarity(c.polarity);
        c.function->setValue(IoFunction(c.which, word));
        c.polarity->setCurrentIndex(IoPolarity(c.which, word));
        c.word->setText(QString::number(word));
    }
    emit firmwareVersionChanged(FirmwareVersion(image[kRegDriverVer]));
}

void MotionTestWindow::closeScopepanel() { hide(); }

void MotionTestWindow::TEST_SCOPECB() { hide(); }

void MotionTestWindow::closeEvent(QCloseEvent* event) {
    TEST_SCOPECB();
    event->accept();
}

MotionResult MotionTestWindow::MotionTestCB(MotionButton button, ButtonEvent event) {
    return motion_.MotionTestCB(button, event);
}

// Any field but the first four gives kRegJogSpeed, so only the five 16-bit fields may be passed.
// The pulse count fills two registers and goes through ModBusRegRW32Bit.
uint16_t MotionTestWindow::registerOf(const QSpinBox* field) const {
    if (field == ui->ppAcc)
        return kRegPpAcc;
    if (field == ui->ppSpeed)
        return kRegPpSpeed;
    if (field == ui->jogAcc)
        return kRegJogAcc;
    if (field == ui->jogDec)
        return kRegJogDec;
    return kRegJogSpeed;
}

MotionResult MotionTestWindow::ModBusRegRW(QSpinBox* field) {
    return motion_.ModBusRegRW(registerOf(field), field->value());
}

MotionResult MotionTestWindow::ModBusRegRW32Bit() { return motion_.ModBusRegRW32Bit(ui->ppPulse->value()); }

// Function and polarity share one word, so a change of either sends both as the controls now show
// them.
MotionResult MotionTestWindow::ModBusIOCFG(IoWord which) {
    for (const IoControls& c : io_) {
        if (c.which != which)
            continue;
        const MotionResult result = motion_.ModBusIOCFG(which, c.function->value(), c.polarity->currentIndex());
        // The word is taken from motion_ after the call, whatever the result, so the text shows
        // what motion_ holds and not merely what was asked for.
        c.word->setText(QString::number(motion_.ioWord(which)));
        return result;
    }
    // A word without controls in io_ sends nothing and counts as Done.
    return MotionResult::Done;
}

MotionResult MotionTestWindow::MB_CLR(uint16_t reg) { return motion_.MB_CLR(reg); }
