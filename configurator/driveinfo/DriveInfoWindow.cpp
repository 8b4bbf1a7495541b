/*
 * Shows the drive's status on a form and keeps it current by polling. Each timer tick runs
 * GetDrvInfo, which has PollDriveInfo refresh the link's register image, decodes that image into a
 * DriveStatus, paints it through showStatus and passes it on with statusRead. A poll that does not
 * succeed leaves the last values in place, and they are dimmed once the port is found closed. The
 * form's widgets hold the displayed state, including whether a lamp is lit and whether the values
 * are stale.
 */
#include "configurator/driveinfo/DriveInfoWindow.h"

#include "ui_DriveInfoWindow.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QTimer>

using namespace dravolt;

namespace {

// The lamp's state lives in a dynamic property on the label, so isLit reads it back without
// parsing the style sheet.
const char* const kLitProperty = "lit";

// A disabled lamp (a stale value) is the same colour, faded, with a paler rim.
void setLamp(QLabel* lamp, bool lit, const char* onColour) {
    lamp->setProperty(kLitProperty, lit);
    const QColor colour(lit ? QString::fromLatin1(onColour) : QStringLiteral("#d8d8d8"));
    // Each arg call fills the lowest marker left, so the order is name, red, green, blue. A lit
    // #e02020 gives a disabled background of rgba(224, 32, 32, 90).
    lamp->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; border: 1px solid #505050; border-radius: 7px; }"
                       "QLabel:disabled { background-color: rgba(%2, %3, %4, 90); border-color: #b0b0b0; }")
            .arg(colour.name())
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
}

void makeLamp(QLabel* lamp, const char* onColour) {
    // The 14 pixel side is twice the 7 pixel corner radius in setLamp, which makes the lamp round.
    lamp->setFixedSize(14, 14);
    setLamp(lamp, false, onColour);
}

constexpr const char* kAlarmColour = "#e02020";
constexpr const char* kIoColour = "#20b040";

// The lamps of a row in the form as an array of the row's count: a lamp more
// or less in the form than in the row does not compile.
template <std::size_t N, class... Lamps> std::array<QLabel*, N> lampsOf(Lamps*... lamps) {
    static_assert(sizeof...(Lamps) == N, "the form's lamps and the list they show differ in number");
    return {lamps...};
}

}  // namespace

DriveInfoWindow::DriveInfoWindow(DriveLink& link, QWidget* parent)
    : QFrame(parent), ui(std::make_unique<Ui::DriveInfoWindow>()), link_(link) {
    // Must come first: it creates the labels and buttons that the rest of the constructor uses.
    ui->setupUi(this);
    const auto alarms = alarmLamps();
    for (std::size_t i = 0; i < kAlarmBits.size(); ++i) {
        makeLamp(alarms[i], kAlarmColour);
        alarms[i]->setToolTip(QCoreApplication::translate("DriveInfoWindow", kAlarmBits[i].name));
    }
    for (QLabel* lamp : inputLamps())
        makeLamp(lamp, kIoColour);
    for (QLabel* lamp : {ui->output1, ui->drvStatus})
        makeLamp(lamp, kIoColour);
    showStatus(DecodeDriveStatus(link_.image().RegValue().data()));
    connect(&pollTimer_, &QTimer::timeout, this, &DriveInfoWindow::GetDrvInfo);
    connect(ui->closeButton, &QPushButton::clicked, this, &DriveInfoWindow::closeDrvInfo);
    connect(ui->plotButton, &QPushButton::clicked, this, &DriveInfoWindow::plotRequested);
}

DriveInfoWindow::~DriveInfoWindow() = default;

void DriveInfoWindow::retranslate() { ui->retranslateUi(this); }

bool DriveInfoWindow::isLit(const QLabel* lamp) { return lamp->property(kLitProperty).toBool(); }

std::array<QLabel*, kAlarmBits.size()> DriveInfoWindow::alarmLamps() const {
    return lampsOf<kAlarmBits.size()>(ui->DrvAlarm1, ui->DrvAlarm2, ui->DrvAlarm3, ui->DrvAlarm4, ui->DrvAlarm5);
}

std::array<QLabel*, kInputNames.size()> DriveInfoWindow::inputLamps() const {
    return lampsOf<kInputNames.size()>(ui->input1, ui->input2, ui->input3);
}

void DriveInfoWindow::GetDrvInfo() {
    ModbusResult result = ModbusResult::MB_SUCCESS;
    switch (PollDriveInfo(link_, &result)) {
    // The timer keeps running here, so a later tick tries again; the two cases below stop it.
    case PollOutcome::LinkClosed: break;
    case PollOutcome::BusBusy:
    case PollOutcome::Failed:
        // The indicators keep the last good poll; the poll stays off until
        // "Status" or a relayout switches it on again.
        stopPolling();
        // A poll that ends with result still at MB_SUCCESS stops without a signal.
        if (result != ModbusResult::MB_SUCCESS && link_.master().ComIsOpen() == 1)
            emit pollFailed(result);
        break;
    case PollOutcome::Ok: {
        const DriveStatus status = DecodeDriveStatus(link_.image().RegValue().data());
        showStatus(status);
        setStale(false);
        emit statusRead(status);
        return;
    }
    }
    // A port error closes the link under the poll.
    showLinkState();
}

void DriveInfoWindow::showLinkState() {
    if (link_.master().ComIsOpen() != 1)
        setStale(true);
}

// Staleness has no field of its own: it is read from one of the three groups that setStale
// switches together.
bool DriveInfoWindow::isStale() const { return !ui->valueGroup->isEnabled(); }

void DriveInfoWindow::setStale(bool stale) {
    // Disabling a group also disables the widgets inside it, which brings in the lamps'
    // QLabel:disabled style. The casts give the list a single element type.
    for (QWidget* group : {static_cast<QWidget*>(ui->valueGroup), static_cast<QWidget*>(ui->alarmGroup),
                           static_cast<QWidget*>(ui->ioGroup)})
        group->setEnabled(!stale);
}

void DriveInfoWindow::showStatus(const DriveStatus& s) {
    ui->busVoltage->setText(QString::number(s.busVoltage, 'f', 2));
    ui->commandSpeed->setText(QString::number(s.commandSpeed));
    ui->commandPulse->setText(QString::number(s.commandPulse));
    ui->externalPulse->setText(QString::number(s.externalPulse));
    ui->microstep->setText(QString::number(s.microstep));
    ui->reg25->setText(QString::number(s.reg25));
    const auto inputs = inputLamps();
    for (std::size_t i = 0; i < inputs.size(); ++i)
        setLamp(inputs[i], s.inputs[i], kIoColour);
    setLamp(ui->output1, s.output1, kIoColour);
    setLamp(ui->drvStatus, s.driveStatus, kIoColour);
    const auto alarms = alarmLamps();
    for (std::size_t i = 0; i < alarms.size(); ++i)
        setLamp(alarms[i], s.alarms[i], kAlarmColour);
}

void DriveInfoWindow::closeDrvInfo() {
    stopPolling();
    hide();
}

// Closing the window by the window system takes the same path as the close button, so the poll
// stops too.
void DriveInfoWindow::closeEvent(QCloseEvent* event) {
    closeDrvInfo();
    event->accept();
}
