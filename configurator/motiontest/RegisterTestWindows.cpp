#include "configurator/motiontest/RegisterTestWindows.h"

#include "core/motion/RegisterTest.h"
#include "ui_RegReadTestWindow.h"
#include "ui_RegWriteTestWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace dravolt;

namespace {
QString resultText(DriveLink& link, ModbusResult code) {
    return QString::fromStdString(RegisterTestResultText(link.master(), code));
}

// Every field is sent as an unsigned 16-bit number; only the low 8 bits of
// the slave address travel in the frame.
void setUpSlaveField(QSpinBox* field) {
    field->setRange(0, 65535);
    field->setValue(1);
    field->setToolTip(
        QCoreApplication::translate("RegisterTestWindows", "0 to 65535; the request carries the low 8 bits"));
}
}  // namespace

RegWriteTestWindow::RegWriteTestWindow(DriveLink& link, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RegWriteTestWindow>()), link_(link) {
    ui->setupUi(this);
    // These bench-test windows are never relabelled: their texts are English
    // in either language, like the error texts they show.
    setUpSlaveField(ui->slaveAddress);
    ui->regAddress->setRange(0, 65535);
    ui->value->setRange(0, 65535);
    connect(ui->sendButton, &QPushButton::clicked, this, &RegWriteTestWindow::Modbus06TestCB);
    connect(ui->closeButton, &QPushButton::clicked, this, &RegWriteTestWindow::Hidden06Panel);
}

RegWriteTestWindow::~RegWriteTestWindow() = default;

void RegWriteTestWindow::Modbus06TestCB() {
    if (link_.master().ComIsOpen() != 1)
        return;
    const ModbusResult code = Modbus06TestSend(link_, static_cast<uint16_t>(ui->slaveAddress->value()),
                                               static_cast<uint16_t>(ui->regAddress->value()),
                                               static_cast<uint16_t>(ui->value->value()));
    ui->errorLabel->setText(resultText(link_, code));
}

void RegWriteTestWindow::Hidden06Panel() { hide(); }

void RegWriteTestWindow::closeEvent(QCloseEvent* event) {
    Hidden06Panel();
    event->accept();
}

RegReadTestWindow::RegReadTestWindow(DriveLink& link, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RegReadTestWindow>()), link_(link) {
    ui->setupUi(this);
    setUpSlaveField(ui->slaveAddress);
    // The registers read are shown in the traffic log, never stored in the
    // register image, so any register may be read; one read asks for at
    // most 125, and Send refuses a count of 0.
    ui->firstRegister->setRange(0, 65535);
    ui->firstRegister->setToolTip(QCoreApplication::translate("RegisterTestWindows", "0 to 65535"));
    ui->count->setRange(0, kMaxReadCount);
    ui->count->setValue(1);
    ui->count->setToolTip(QCoreApplication::translate("RegisterTestWindows", "1 to %1 registers").arg(kMaxReadCount));
    connect(ui->sendButton, &QPushButton::clicked, this, &RegReadTestWindow::Modbus03TestCB);
    connect(ui->closeButton, &QPushButton::clicked, this, &RegReadTestWindow::Hidden03Panel);
}

RegReadTestWindow::~RegReadTestWindow() = default;

void RegReadTestWindow::Modbus03TestCB() {
    if (link_.master().ComIsOpen() != 1)
        return;
    const auto start = static_cast<uint16_t>(ui->firstRegister->value());
    const auto count = static_cast<uint16_t>(ui->count->value());
    std::vector<uint16_t> words;
    const ModbusResult code = Modbus03TestSend(link_, static_cast<uint16_t>(ui->slaveAddress->value()), start, count,
                                               words);
    const std::string refusal = ReadRequestError(count);
    ui->errorLabel->setText(refusal.empty() ? resultText(link_, code) : QString::fromStdString(refusal));
    QStringList lines;
    for (const RegisterReading& reading : RegisterReadings(start, words))
        lines << readingText(reading);
    ui->valuesRead->setPlainText(lines.join('\n'));
}

// "寄存器 94（Driver Ver）：104（0x0068）": the register, its name when it has one,
// the value in decimal and the word in hex.
QString RegReadTestWindow::readingText(const RegisterReading& reading) {
    const QString hex = QStringLiteral("0x") + QString::number(reading.word, 16).toUpper().rightJustified(4, '0');
    if (reading.name.empty())
        return tr("寄存器 %1：%2（%3）").arg(reading.reg).arg(reading.value).arg(hex);
    return tr("寄存器 %1（%2）：%3（%4）")
        .arg(reading.reg)
        .arg(QString::fromStdString(reading.name))
        .arg(reading.value)
        .arg(hex);
}

void RegReadTestWindow::Hidden03Panel() { hide(); }

void RegReadTestWindow::closeEvent(QCloseEvent* event) {
    Hidden03Panel();
    event->accept();
}
