// The configurator's window stays painted while the parameter window's
// buttons and Find drive talk to the drive on a timed line at 9600 baud: the
// console's paints, each asking for the next, come no more than 100 ms apart
// from the press to the end, and the progress pop-up shows its bar and count.

#include "configurator/params/ParaPanel.h"
#include "configurator/params/ParamCellDelegate.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "configurator/shell/ObjectNames.h"
#include "tests/support/ParamTableRows.h"
#include "tests/support/SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace dravolt;

namespace {

// Paints of one widget while `measuring`: the longest gap between two, and
// what the progress pop-up showed meanwhile. Each paint asks for the next,
// so the gaps are what the window thread lets through.
class PaintGaps final : public QObject {
public:
    explicit PaintGaps(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }

    void start() {
        measuring_ = true;
        longestMs = 0;
        paints = 0;
        popupShown = false;
        highestCount = 0;
        clock_.start();
        widget_->update();
    }
    void stop() {
        note();
        measuring_ = false;
    }

    qint64 longestMs = 0;
    int paints = 0;
    bool popupShown = false;  // the pop-up with its bar visible at a paint
    int highestCount = 0;     // the highest count the pop-up showed ("N / 200")

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (measuring_ && event->type() == QEvent::Paint) {
            ++paints;
            note();
            lookAtPopup();
            widget_->update();
        }
        return false;
    }

private:
    void note() { longestMs = std::max(longestMs, clock_.restart()); }
    void lookAtPopup() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* popup = qobject_cast<QProgressDialog*>(w);
            if (!popup || !popup->isVisible() || w->objectName() != QLatin1String("ParamProgress"))
                continue;
            auto* bar = popup->findChild<QProgressBar*>();
            auto* label = popup->findChild<QLabel*>();
            if (!bar || !bar->isVisible() || !label)
                continue;
            popupShown = true;
            const QStringList count = label->text().split(QStringLiteral(" / "));
            if (count.size() == 2 && count[1] == QLatin1String("200"))
                highestCount = std::max(highestCount, count[0].toInt());
        }
    }

    QWidget* widget_;
    QElapsedTimer clock_;
    bool measuring_ = false;
};

// Runs `action` at the first paint of `widget`: from inside the request
// that is on the line when the window paints.
class AtFirstPaint final : public QObject {
public:
    AtFirstPaint(QWidget* widget, std::function<void()> action) : action_(std::move(action)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && action_) {
            const auto action = std::exchange(action_, nullptr);
            action();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

// The simulated drive on a timed line as port 252, and a configurator in a
// folder of its own whose communication setup names it at 9600 baud.
struct TimedDrive {
    explicit TimedDrive(const QStringList& simArguments)
        : sim(QStringList{"--wire", "--noise", "0"} + simArguments), app(options(dir)) {
        qputenv("DRAVOLT_COM252", sim.deviceName().toUtf8());
    }
    ~TimedDrive() { qunsetenv("DRAVOLT_COM252"); }

    static Configurator::Options options(const QTemporaryDir& dir) {
        Configurator::Options options;
        options.workDir = dir.path();
        options.messagePopup = [](const QString&, const QString&) {};
        return options;
    }
    CommSetupWindow& comSetup(int baud = 9600) {
        auto& com = *app.window<CommSetupWindow>();
        com.setPortNumber(252);
        com.setBaudRate(baud);
        com.show();
        return com;
    }

    SimProcess sim;
    QTemporaryDir dir;
    Configurator app;
};

}  // namespace

class NoFreezeTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsKeepTheWindowPainted_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("count");     // the pop-up's count reached at least this
        QTest::addColumn<QString>("line");  // the console's line when it is done
        QTest::addColumn<int>("baud");
        QTest::addColumn<QStringList>("simArguments");
        QTest::newRow("Upload") << QString(names::kParaUpload) << 100 << "Parameters read success." << 9600
                                << QStringList();
        QTest::newRow("Download") << QString(names::kParaDownload) << 190 << "" << 9600 << QStringList();
        QTest::newRow("Download at 115200") << QString(names::kParaDownload) << 190 << "" << 115200 << QStringList();
        // An adapter that hears its own sending, which nobody named.
        QTest::newRow("Download, echoing adapter")
            << QString(names::kParaDownload) << 190 << "" << 9600 << QStringList{"--echo"};
        QTest::newRow("Save to driver") << QString(names::kParaSaveToDriver) << 100
                                        << "Save parameters to EEPROM in driver" << 9600 << QStringList();
        QTest::newRow("Restore to default")
            << QString(names::kParaRestoreDefault) << 100 << "Restore parameters to default" << 9600 << QStringList();
    }
    void buttonsKeepTheWindowPainted() {
        QFETCH(QString, button);
        QFETCH(int, count);
        QFETCH(QString, line);
        QFETCH(int, baud);
        QFETCH(QStringList, simArguments);
        TimedDrive drive(simArguments);
        QVERIFY2(drive.sim.isReady(), qPrintable(drive.sim.errorText()));
        Configurator& app = drive.app;
        QVERIFY(app.start());
        CommSetupWindow& com = drive.comSetup(baud);
        QTest::mouseClick(com.ui.connect, Qt::LeftButton);
        QCOMPARE(app.master().ComIsOpen(), 1);

        auto* panel = app.window<ParaPanel>();
        QVERIFY(panel);
        panel->show();
        auto* press = panel->findChild<QPushButton*>(button);
        QVERIFY(press);
        while (!press->isEnabled())  // the main window's timer undims it once the link is open
            QTest::qWait(10);

        QPlainTextEdit* console = app.mainWindow()->ui.console;
        PaintGaps gaps(console->viewport());
        gaps.start();
        QTest::mouseClick(press, Qt::LeftButton);
        gaps.stop();

        QVERIFY2(gaps.paints >= 10, qPrintable(QString::number(gaps.paints)));
        QVERIFY2(gaps.longestMs <= 100, qPrintable(QStringLiteral("%1 ms without a paint").arg(gaps.longestMs)));
        QVERIFY(gaps.popupShown);
        QVERIFY2(gaps.highestCount >= count, qPrintable(QString::number(gaps.highestCount)));
        const QString text = console->toPlainText();
        QVERIFY2(!text.contains(QStringLiteral("timeout")), qPrintable(text));
        if (!line.isEmpty())
            QVERIFY2(text.contains(line), qPrintable(text));
    }

    // A cell committed while a download is on the line (the view commits
    // through a queued call, which runs there) is written after the
    // download: neither refused with the bus busy nor lost.
    void anEditDuringADownloadIsWrittenAfterIt() {
        TimedDrive drive({});
        QVERIFY2(drive.sim.isReady(), qPrintable(drive.sim.errorText()));
        Configurator& app = drive.app;
        QVERIFY(app.start());
        QTest::mouseClick(drive.comSetup().ui.connect, Qt::LeftButton);
        QCOMPARE(app.master().ComIsOpen(), 1);
        auto* panel = app.window<ParaPanel>();
        panel->show();
        auto* download = panel->findChild<QPushButton*>(QString(names::kParaDownload));
        auto* delegate = panel->findChild<ParamCellDelegate*>();
        QVERIFY(download && delegate);
        while (!download->isEnabled())
            QTest::qWait(10);
        QTest::mouseClick(panel->findChild<QPushButton*>(QString(names::kParaUpload)), Qt::LeftButton);
        const int row = rowOfRegister(panel->table(), 83);  // Home offset
        QVERIFY(row >= 0);

        bool committed = false;
        QPlainTextEdit* console = app.mainWindow()->ui.console;
        AtFirstPaint edit(console->viewport(), [&] {
            committed = true;
            panel->table()->item(row, kColValue)->setData(kValueRole, qint64(-2));
            QMetaObject::invokeMethod(
                delegate, [delegate, row] { emit delegate->valueCommitted(row); }, Qt::QueuedConnection);
        });
        console->viewport()->update();
        QTest::mouseClick(download, Qt::LeftButton);
        QVERIFY(committed);
        QTRY_COMPARE_WITH_TIMEOUT(app.paramTable().value(83), uint16_t(65534), 20000);
        QCOMPARE(drive.sim.get(83), 65534);
        QVERIFY2(!console->toPlainText().contains(QStringLiteral("Bus busy")), qPrintable(console->toPlainText()));
    }

    // Find drive at 9600 baud: address 1 stays silent for its time-out
    // before the drive at 2 answers.
    void findDriveKeepsTheWindowPainted() {
        TimedDrive drive({"--baud", "9600", "--slave", "2"});
        QVERIFY2(drive.sim.isReady(), qPrintable(drive.sim.errorText()));
        Configurator& app = drive.app;
        QVERIFY(app.start());
        CommSetupWindow& com = drive.comSetup();

        PaintGaps gaps(app.mainWindow()->ui.console->viewport());
        gaps.start();
        QTest::mouseClick(com.ui.FindDrive, Qt::LeftButton);
        while (com.scanning())
            QTest::qWait(5);
        gaps.stop();

        QVERIFY2(com.ui.FindDriveStatus->text().contains(QStringLiteral("9600")),
                 qPrintable(com.ui.FindDriveStatus->text()));
        QCOMPARE(app.slaveAddressField(), 2);
        QVERIFY2(gaps.longestMs <= 100, qPrintable(QStringLiteral("%1 ms without a paint").arg(gaps.longestMs)));
    }
};

QTEST_MAIN(NoFreezeTest)
#include "test_no_freeze.moc"
