#include "configurator/shell/CommSetupWindow.h"
#include "core/text/Catalogue.h"

#include "core/modbus/DriveScan.h"
#include "core/link/LinkSettings.h"
#include "core/modbus/Modbus.h"
#include "core/motion/DriveVersion.h"
#include "platform/serial/PortName.h"

#include <QCloseEvent>
#include <QLabel>
#include <QCoreApplication>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace dravolt {

namespace {
// The search's probes are not logged: over a thousand unanswered requests
// would bury the console.
class SilentConsole final : public Console {
public:
    void line(const std::string&) override {}
};
SilentConsole silentConsole;

// Where a notice about the adapter's echo sends the user (ModbusMaster::setEchoHint).
const char* const kEchoHint = "--echo, or the check box in the communication setup";

void selectByNumber(QComboBox* box, int value) {
    int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}
}  // namespace

CommSetupWindow::CommSetupWindow(ModbusMaster& master, Console& console, QWidget* parent)
    : QWidget(parent), master_(master), console_(console) {
    ui.setupUi(this);
    // The kind's name in the window, relabelled by the language file like the form.
    portField_ = std::make_unique<PortField>(ui.ComNum, ui.PortKind,
                                             [] { return QCoreApplication::translate("CommSetup", "串口"); });
    for (int i = 0; i < ui.ComStopBit->count(); ++i)
        ui.ComStopBit->setItemData(i, i + 1);
    for (int i = 0; i < ui.ComCheck->count(); ++i)
        ui.ComCheck->setItemData(i, i);
    ui.ComBaud->setValidator(new QIntValidator(1, 4000000, ui.ComBaud));
    // The search's lines take room only while they have something to say.
    ui.serialForm->setRowVisible(ui.FindDriveStatus, false);
    ui.serialForm->setRowVisible(ui.FindDriveTimeLeft, false);
    refreshPortList();

    connect(ui.connect, &QPushButton::clicked, this, &CommSetupWindow::ModbusRTUCnt);
    connect(ui.closeButton, &QPushButton::clicked, this, &CommSetupWindow::ExitP_CONNECT);
    connect(ui.ClearConsloe, &QPushButton::clicked, this, &CommSetupWindow::ClearConsloe);
    connect(ui.FindDrive, &QPushButton::clicked, this, &CommSetupWindow::FindDriveCB);
    scanTimer_.setInterval(0);
    connect(&scanTimer_, &QTimer::timeout, this, &CommSetupWindow::scanStep);
    connect(ui.ComNum, &QComboBox::activated, this, &CommSetupWindow::portCommitted);
    connect(ui.ComNum->lineEdit(), &QLineEdit::editingFinished, this, &CommSetupWindow::portCommitted);
    connect(ui.ComNum, &QComboBox::editTextChanged, this, &CommSetupWindow::showPortKind);
    connect(ui.ComBaud, &QComboBox::activated, this, [this] { IniChange(ComKey::ComBaud); });
    connect(ui.ComBaud->lineEdit(), &QLineEdit::editingFinished, this, [this] { IniChange(ComKey::ComBaud); });
    connect(ui.ComStopBit, &QComboBox::activated, this, [this] { IniChange(ComKey::ComStopBit); });
    connect(ui.ComCheck, &QComboBox::activated, this, [this] { IniChange(ComKey::ComCheck); });
    connect(ui.ComTimeOut, &QSpinBox::editingFinished, this, [this] { IniChange(ComKey::ComTimeOut); });
    connect(ui.ComEcho, &QCheckBox::toggled, this, [this] { IniChange(ComKey::ComEcho); });
    connect(ui.ComRetries, &QSpinBox::editingFinished, this, [this] { IniChange(ComKey::ComRetries); });
    showPortKind();
}

CommSetupWindow::~CommSetupWindow() = default;

void CommSetupWindow::retranslate() {
    bool on = connectedShown();
    const QString status = ui.FindDriveStatus->text();
    const QString timeLeft = ui.FindDriveTimeLeft->text();
    ui.retranslateUi(this);
    ui.FindDriveStatus->setText(status);
    ui.FindDriveTimeLeft->setText(timeLeft);
    setConnected(on);
}

void CommSetupWindow::refreshPortList() {
    QString text = ui.ComNum->currentText();
    ui.ComNum->clear();
    for (const auto& port : listSerialPorts())
        ui.ComNum->addItem(QString::fromStdString(portLabel(port)), port.number);
    portField_->addKeptNetworkPorts();
    ui.ComNum->setEditText(text);
}

QString CommSetupWindow::networkPort() const { return portField_->networkPort(); }

PortChoice CommSetupWindow::portChoice() const {
    const QString network = networkPort();
    if (!network.isEmpty())
        return parsePortChoice(network.toStdString());
    PortChoice chosen;
    chosen.number = portNumber();
    return chosen;
}

NetworkKind CommSetupWindow::shownPortKind() const { return master_.ComIsOpen() ? openKind_ : portField_->kind(); }

// The label says which kind of port is open (or would be opened). The line
// fields stay for a raw TCP server too: they tell the program the server's
// rate and format, which the frame timing follows.
void CommSetupWindow::showPortKind() {
    portField_->showKind(shownPortKind());
    updateFindDrive();
}

void CommSetupWindow::portCommitted() {
    if (!networkPort().isEmpty()) {
        IniChange(ComKey::ComNet);
        return;
    }
    IniChange(ComKey::ComNum);
    IniChange(ComKey::ComNet);  // a serial port in use: no network port
}

// The port field holds a number ("33" or "33: /dev/ttyUSB0"); 0 when it does not.
int CommSetupWindow::portNumber() const { return parsePortChoice(ui.ComNum->currentText().toStdString()).number; }
int CommSetupWindow::baudRate() const { return ui.ComBaud->currentText().trimmed().toInt(); }
int CommSetupWindow::stopBits() const { return ui.ComStopBit->currentData().toInt(); }
int CommSetupWindow::parity() const { return ui.ComCheck->currentData().toInt(); }
int CommSetupWindow::timeoutMs() const { return ui.ComTimeOut->value(); }
bool CommSetupWindow::adapterEcho() const { return ui.ComEcho->isChecked(); }
int CommSetupWindow::retries() const { return ui.ComRetries->value(); }

void CommSetupWindow::setPortNumber(int number) {
    int index = ui.ComNum->findData(number);
    if (index >= 0)
        ui.ComNum->setCurrentIndex(index);
    else
        ui.ComNum->setEditText(QString::number(number));
}

void CommSetupWindow::setNetworkPort(const QString& port) {
    portField_->keepNetworkPort(port.trimmed());
    ui.ComNum->setEditText(port.trimmed());
}

void CommSetupWindow::setBaudRate(int baud) {
    int index = ui.ComBaud->findText(QString::number(baud));
    if (index >= 0)
        ui.ComBaud->setCurrentIndex(index);
    else
        ui.ComBaud->setEditText(QString::number(baud));
}

void CommSetupWindow::setStopBits(int bits) { selectByNumber(ui.ComStopBit, bits); }
void CommSetupWindow::setParity(int code) { selectByNumber(ui.ComCheck, code); }
void CommSetupWindow::setTimeoutMs(int ms) { ui.ComTimeOut->setValue(ms); }
void CommSetupWindow::setAdapterEcho(bool on) { ui.ComEcho->setChecked(on); }
void CommSetupWindow::setRetries(int retries) { ui.ComRetries->setValue(retries); }

void CommSetupWindow::setConnected(bool on) {
    ui.connect->setChecked(on);
    // Same context as the form, so the language file relabels both alike.
    ui.connect->setText(on ? QCoreApplication::translate("CommSetup", "断开")
                           : QCoreApplication::translate("CommSetup", "连接"));
    showPortKind();
}

bool CommSetupWindow::connectedShown() const { return ui.connect->isChecked(); }

// The search needs the port to itself: dimmed while the link is open, and
// the connect control is dimmed while it searches.
void CommSetupWindow::updateFindDrive() {
    ui.FindDrive->setEnabled(scan_ || !connectedShown());
    ui.FindDrive->setText(scan_ ? QCoreApplication::translate("CommSetup", "停止查找")
                                : QCoreApplication::translate("CommSetup", "查找驱动器"));
    ui.connect->setEnabled(!scan_);
}

void CommSetupWindow::FindDriveCB() {
    if (scan_) {
        endScan(QCoreApplication::translate("CommSetup", "查找已停止。"));
        return;
    }
    if (master_.ComIsOpen())
        return;
    ScanPlan plan;
    plan.format.stopBits = stopBits();
    plan.format.parity = parity();
    plan.format.adapterEcho = adapterEcho();
    plan.echoHint = kEchoHint;
    const PortChoice chosen = portChoice();
    // A raw TCP server keeps its own rate, which the baud-rate field gives:
    // the search tries the addresses at that rate only.
    if (chosen.network == NetworkKind::Tcp && baudRate() > 0)
        plan.bauds = {baudRate()};
    const double silence = plan.silenceSeconds;
    scan_ = std::make_unique<DriveScan>(
        plan,
        [chosen, silence](const SerialSettings& settings, std::string& error) {
            return openLinkPort(chosen, settings, silence, error);
        },
        silentConsole);
    scanNoticeSaid_ = false;
    scanClock_.start();
    updateFindDrive();
    scanTimer_.start();
}

void CommSetupWindow::scanStep() {
    if (!scan_)
        return;
    showScanLine(ui.FindDriveStatus, QCoreApplication::translate("CommSetup", "正在查找：%1 波特，地址 %2（%3/%4）")
                                         .arg(scan_->nextBaud())
                                         .arg(scan_->nextSlave())
                                         .arg(scan_->probesDone() + 1)
                                         .arg(scan_->probesTotal()));
    // Every address still to try, at every rate still to come: the most the
    // search can still take, ended early by the first drive that answers.
    const double left = scan_->secondsLeft(static_cast<double>(scanClock_.elapsed()) / 1000);
    showScanLine(ui.FindDriveTimeLeft, tr("还需至多 %1").arg(durationText(left)));
    scan_->step();
    if (!scan_->notice().empty() && !scanNoticeSaid_) {
        console_.line(scan_->notice());
        scanNoticeSaid_ = true;
    }
    if (const FoundDrive* drive = scan_->foundByLastStep()) {
        setBaudRate(drive->baud);
        IniChange(ComKey::ComBaud);
        emit driveFound(drive->slave);
        endScan(QCoreApplication::translate("CommSetup", "找到驱动器：%1 波特，地址 %2，版本 %3")
                    .arg(drive->baud)
                    .arg(drive->slave)
                    .arg(QString::fromStdString(versionText(drive->version, VersionDigits::Two))));
    } else if (!scan_->portError().empty()) {
        console_.line(scan_->portError());
        endScan(QString::fromStdString(scan_->portError()));
    } else if (scan_->done()) {
        endScan(QCoreApplication::translate("CommSetup", "未找到驱动器。"));
    }
}

void CommSetupWindow::endScan(const QString& status) {
    scanTimer_.stop();
    scan_.reset();  // closes the port
    showScanLine(ui.FindDriveStatus, status);
    showScanLine(ui.FindDriveTimeLeft, QString());
    updateFindDrive();
}

// Whole seconds: "45 秒", from a minute on "1 分 32 秒".
QString CommSetupWindow::durationText(double seconds) {
    const int whole = static_cast<int>(std::ceil(std::max(seconds, 0.0)));
    if (whole < 60)
        return tr("%1 秒").arg(whole);
    return tr("%1 分 %2 秒").arg(whole / 60).arg(whole % 60);
}

// A line of the search on its own row, the window widened to hold it whole.
void CommSetupWindow::showScanLine(QLabel* line, const QString& text) {
    line->setText(text);
    ui.serialForm->setRowVisible(line, !text.isEmpty());
}

void CommSetupWindow::ModbusRTUCnt() {
    if (master_.ComIsOpen() == 0)
        openLink();
    else
        closeLink();
}

void CommSetupWindow::openLink() {
    LinkSettings settings;
    const QString network = networkPort();
    settings.port = network.isEmpty() ? std::to_string(portNumber()) : network.toStdString();
    settings.serial.baud = baudRate();
    settings.serial.stopBits = stopBits();
    settings.serial.parity = parity();
    settings.serial.adapterEcho = adapterEcho();
    settings.echoHint = kEchoHint;
    // The first parameter read runs with the time-out of a fresh port; the
    // configured one applies from here on.
    settings.timeoutSeconds = kFreshPortTimeoutSeconds;
    settings.retries = retries();
    const int timeout = timeoutMs();

    LinkOpened opened;
    std::string error;
    if (!openMasterLink(master_, settings, opened, error)) {
        console_.line(error);
        setConnected(false);
        return;
    }
    if (!opened.notice.empty())
        console_.line(opened.notice);
    // A serial server's port: its kind, address and round trip, as dravolt -v says them.
    if (!opened.connection.empty())
        console_.line(opened.connection);
    openKind_ = opened.network;
    if (!network.isEmpty())
        portField_->keepNetworkPort(network);

    emit linkOpened();
    console_.line(text(TextId::ModbusRtuActive));
    if (SerialPort* open = master_.port()) {
        open->setTimeout(timeout * 0.001);
        open->flushInput();
        open->flushOutput();
    }
    hide();
    setConnected(true);
}

void CommSetupWindow::closeLink() {
    master_.closeLink();
    console_.line(text(TextId::ModbusRtuClose));
    setConnected(false);
}

void CommSetupWindow::IniChange(ComKey key) {
    switch (key) {
    case ComKey::ComNet: emit textSettingChanged(key, networkPort()); return;
    case ComKey::ComNum: emit settingChanged(key, portNumber()); return;
    case ComKey::ComBaud: emit settingChanged(key, baudRate()); return;
    case ComKey::ComStopBit: emit settingChanged(key, stopBits()); return;
    case ComKey::ComCheck: emit settingChanged(key, parity()); return;
    case ComKey::ComTimeOut: emit settingChanged(key, timeoutMs()); return;
    case ComKey::ComEcho: emit settingChanged(key, adapterEcho() ? 1 : 0); return;
    case ComKey::ComRetries: emit settingChanged(key, retries()); return;
    case ComKey::ComSlave: return;  // the main window's field, which the shell stores
    }
}

void CommSetupWindow::ExitP_CONNECT() { hide(); }

void CommSetupWindow::P_SetupCntCallback() { hide(); }

void CommSetupWindow::ClearConsloe() { emit clearConsoleRequested(); }

void CommSetupWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    P_SetupCntCallback();
}

void CommSetupWindow::showEvent(QShowEvent* event) {
    refreshPortList();
    QWidget::showEvent(event);
}

}  // namespace dravolt
