// Relodex's demo: opens Relodex in the working folder, names the port,
// presses "Select file..." and types the firmware file's path into the file
// dialog, presses Start, and checks that the run ended with the success
// counter raised. Exit 0 only then; otherwise 1 and the reason.
//
//     demo-relodex --firmware FILE [--port PORT] [--screenshot FILE]

#include "core/settings/Settings.h"
#include "gui/WindowLanguage.h"
#include "platform/InstallLanguage.h"
#include "tests/demo/DemoDriver.h"
#include "updater/app/Relodex.h"

#include <QDir>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace dravolt;

namespace {

using demo::control;
using demo::shownWindow;

// Types `path` into the file dialog once it shows and accepts it. A dialog
// that refuses the name (no such file) or never shows is given up after
// `seconds`: cancelled, as a user would.
void answerFileDialog(const QString& path, double seconds, bool& typed) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [=, &typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = control<QLineEdit>(dialog, "fileNameEdit");
        if (name && !typed) {
            name->selectAll();
            QTest::keyClicks(name, path);
            typed = true;
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        if (dialog && clock->elapsed() < seconds * 1000)
            return;
        if (dialog)
            dialog->reject();
        if (!dialog && !typed && clock->elapsed() < seconds * 1000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
    });
    timer->start();
}

QString lastLines(QPlainTextEdit* console, int count) {
    if (!console)
        return QString();
    const QStringList lines = console->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(std::max(0, int(lines.size()) - count)).join(QStringLiteral(" / "));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString port = demo::option("--port");
    const QString named = demo::option("--firmware");
    const QString firmware = named.isEmpty() ? QString() : QFileInfo(named).absoluteFilePath();
    demo::DemoDriver driver(demo::option("--screenshot", QStringLiteral("screenshot.png")));
    if (firmware.isEmpty())
        return driver.finish(false, QStringLiteral("no firmware file named (--firmware FILE)"));

    // In the language Relodex itself takes: the configurator's, from the
    // settings file in the working folder, else the system's.
    ChineseTranslators chinese;
    useWindowLanguage(savedLanguage(kSettingsFileName, &installationLanguage), chinese, QDir::currentPath());
    RelodexWindow window;
    window.show();
    demo::DemoDriver::settle(0.3);
    auto* portBox = control<QComboBox>(&window, "ComNum");
    auto* select = control<QPushButton>(&window, "Selctfile");
    auto* path = control<QLineEdit>(&window, "FilePath");
    auto* start = control<QPushButton>(&window, "ProgCB");
    auto* counter = control<QLabel>(&window, "SuccessCount");
    if (!portBox || !select || !path || !start || !counter)
        return driver.finish(false, QStringLiteral("Relodex's window lacks its port field, Select file, file "
                                                   "path, Start or success counter"));
    if (!port.isEmpty())
        portBox->setEditText(port);

    bool typed = false;
    answerFileDialog(firmware, 3, typed);
    QTest::mouseClick(select, Qt::LeftButton);
    demo::DemoDriver::settle(0.2);
    if (!typed)
        return driver.finish(false,
                             QStringLiteral("\"Select file...\" showed no file dialog to type %1 into").arg(firmware));
    if (QFileInfo(QDir::fromNativeSeparators(path->text())).absoluteFilePath() != firmware)
        return driver.finish(false, QStringLiteral("the file dialog took %1, yet the file field shows \"%2\"")
                                        .arg(firmware, path->text()));

    const int before = counter->text().toInt();
    QTest::mouseClick(start, Qt::LeftButton);
    QWidget* progress = nullptr;
    demo::DemoDriver::waitFor([&] { return (progress = shownWindow("ProgressPanel")) != nullptr; }, 5);
    if (!progress)
        return driver.finish(false, QStringLiteral("Start opened no progress window"));
    auto* bar = control<QProgressBar>(progress, "progress");
    auto* state = control<QLabel>(progress, "runState");
    auto* console = control<QPlainTextEdit>(progress, "console");
    // The run's end is the progress indicator hidden; a small file on the
    // simulated drive takes seconds.
    const bool ended = demo::DemoDriver::waitFor([&] { return !bar || bar->isHidden(); }, 90);
    // Side by side on the picture: the success counter beside the run's lines.
    window.move(40, 40);
    progress->move(window.frameGeometry().right() + 20, 40);
    demo::DemoDriver::settle(0.3);
    const QString verdict = state ? state->text() : QString();
    if (!ended)
        return driver.finish(false, QStringLiteral("the run on port %1 did not end within 90 s; its last lines: %2")
                                        .arg(portBox->currentText(), lastLines(console, 3)));
    if (counter->text().toInt() != before + 1)
        return driver.finish(false, QStringLiteral("the run on port %1 ended without success (\"%2\"); its last "
                                                   "lines: %3")
                                        .arg(portBox->currentText(), verdict, lastLines(console, 3)));
    return driver.finish(true,
                         QStringLiteral("%1 programmed on port %2: \"%3\", success counter %4")
                             .arg(QFileInfo(firmware).fileName(), portBox->currentText(), verdict, counter->text()));
}
