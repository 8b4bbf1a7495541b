// The configurator's demo: opens Dravolt Configurator in the working folder,
// presses Communication, names the port, presses Connect, and checks that
// the link is open, the firmware field filled and a status poll answered on
// the console. Exit 0 only then; otherwise 1 and the reason.
//
//     demo-configurator [--port PORT] [--screenshot FILE]

#include "configurator/shell/Configurator.h"
#include "tests/demo/DemoDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace dravolt;

namespace {

using demo::control;
using demo::shownWindow;

// The traffic line of a status-block reply from `slave` (26 registers, 52 bytes).
QString statusReply(int slave) { return QStringLiteral("RX:%1 03 34 ").arg(slave, 2, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString port = demo::option("--port");
    demo::DemoDriver driver(demo::option("--screenshot", QStringLiteral("screenshot.png")));

    Configurator configurator;
    if (!configurator.start())
        return driver.finish(false, QStringLiteral("Dravolt Configurator did not start"));
    QWidget* main = shownWindow("MainPanel");
    auto* comButton = control<QPushButton>(main, "ComSetupButton");
    if (!comButton)
        return driver.finish(false, QStringLiteral("the main window or its Communication button (ComSetupButton) "
                                                   "is missing"));
    demo::DemoDriver::settle(0.3);
    QTest::mouseClick(comButton, Qt::LeftButton);
    QWidget* setup = nullptr;
    demo::DemoDriver::waitFor([&] { return (setup = shownWindow("ComSetupPanel")) != nullptr; }, 5);
    auto* connect = control<QPushButton>(setup, "connect");
    auto* portBox = control<QComboBox>(setup, "ComNum");
    if (!connect || !portBox)
        return driver.finish(false, QStringLiteral("the Communication button opened no communication setup with "
                                                   "its port field and Connect button"));
    if (!port.isEmpty()) {
        portBox->lineEdit()->selectAll();
        QTest::keyClicks(portBox->lineEdit(), port);
        QTest::keyClick(portBox->lineEdit(), Qt::Key_Return);
    }
    const QString portShown = portBox->currentText();
    QTest::mouseClick(connect, Qt::LeftButton);

    auto* console = control<QPlainTextEdit>(main, "console");
    auto* firmware = control<QLabel>(main, "firmwareVersion");
    auto* slave = control<QSpinBox>(main, "SlaveAddress");
    if (!console || !firmware || !slave)
        return driver.finish(false, QStringLiteral("the main window has no console, firmware field or slave "
                                                   "address field"));
    const QString reply = statusReply(slave->value());
    const auto firmwareFilled = [&] {
        const QString text = firmware->text().trimmed();
        return !text.isEmpty() && text != QLatin1String("0");
    };
    const auto pollAnswered = [&] { return console->toPlainText().contains(reply); };
    // Connect opens the link and reads the parameters before it returns; the
    // status poll answers within a few of its ticks.
    if (configurator.master().ComIsOpen() != 0)
        demo::DemoDriver::waitFor([&] { return firmwareFilled() && pollAnswered(); }, 5);
    demo::DemoDriver::settle(0.3);

    const QString where = QStringLiteral("port %1").arg(portShown);
    if (configurator.master().ComIsOpen() == 0)
        return driver.finish(false, QStringLiteral("Connect did not open the link on %1; the console says: %2")
                                        .arg(where, console->toPlainText().section(QLatin1Char('\n'), 0, 0)));
    if (!firmwareFilled())
        return driver.finish(false, QStringLiteral("the link on %1 is open, but the drive's firmware version was "
                                                   "never read (the firmware field shows \"%2\")")
                                        .arg(where, firmware->text()));
    if (!pollAnswered())
        return driver.finish(false, QStringLiteral("the link on %1 is open, but no status poll was answered (no "
                                                   "\"%2\" line on the console)")
                                        .arg(where, reply.trimmed()));
    return driver.finish(true, QStringLiteral("connected on %1: firmware %2, status poll answered")
                                   .arg(where, firmware->text()));
}
