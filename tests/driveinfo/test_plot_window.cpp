// The plot window fed by the drive-information poll against dravolt-sim:
// it fills while the simulated drive jogs, marks alarms, exports the rows it
// shows and takes no points while paused.

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/driveinfo/PlotWindow.h"
#include "core/motion/MotionTest.h"
#include "tests/support/GraphPoints.h"
#include "tests/support/SimLink.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace dravolt;

class PlotWindowTest : public QObject, SimOnLink {
    Q_OBJECT
    std::unique_ptr<DriveInfoWindow> info;
    std::unique_ptr<PlotWindow> plot;
    std::unique_ptr<MotionTest> motion;

    // Polls as the drive-information timer does, the motor running meanwhile.
    void poll(int times) {
        for (int i = 0; i < times; ++i) {
            QTest::qWait(30);
            info->GetDrvInfo();
        }
    }
    QList<QPointF> points(PlotSeries which) const { return graphPoints(plot->series(which)); }
    QPushButton* button(const char* name) const { return plot->findChild<QPushButton*>(name); }

private slots:
    void init() {
        const QString failed = startLinked({"--noise", "0"});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        info = std::make_unique<DriveInfoWindow>(link->drive);
        plot = std::make_unique<PlotWindow>();
        connect(info.get(), &DriveInfoWindow::statusRead, plot.get(), &PlotWindow::addStatus);
        plot->show();
        motion = std::make_unique<MotionTest>(link->drive);
        QCOMPARE(motion->ModBusRegRW(kRegJogSpeed, 300), MotionResult::Done);
    }
    void cleanup() {
        motion.reset();
        plot.reset();
        info.reset();
        stopLinked();
    }

    // Standing, jogging with an alarm on for a while, standing again: one
    // point per poll, the speed rising to the jog speed, the pulses growing.
    void fillsWhileTheDriveJogs() {
        poll(2);
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog2, ButtonEvent::Press), MotionResult::Done);
        poll(4);
        QCOMPARE(sim->command("alarm 0x0002"), QString("ok"));
        poll(2);
        QCOMPARE(sim->command("alarm 0"), QString("ok"));
        poll(2);
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog2, ButtonEvent::Commit), MotionResult::Done);
        poll(2);

        const QList<QPointF> speed = points(PlotSeries::Speed);
        const QList<QPointF> pulses = points(PlotSeries::CommandPulse);
        QCOMPARE(speed.size(), 12);
        QCOMPARE(pulses.size(), 12);
        QCOMPARE(points(PlotSeries::BusVoltage).size(), 12);
        QCOMPARE(speed.first().y(), 0.0);
        QCOMPARE(speed[2].y(), 300.0);
        QCOMPARE(speed.last().y(), 0.0);
        for (int i = 1; i < speed.size(); ++i) {
            QVERIFY(speed[i].x() > speed[i - 1].x());
            QVERIFY(pulses[i].y() >= pulses[i - 1].y());
        }
        QVERIFY2(pulses[9].y() > pulses[2].y(), "the counter grows while the motor jogs");
        QCOMPARE(points(PlotSeries::BusVoltage).first().y(), 24.0);
        // Two polls saw the alarm: two marks, at their times.
        const QList<QPointF> marks = graphPoints(plot->alarmMarks());
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks[0].x(), speed[6].x());
        QCOMPARE(marks[1].x(), speed[7].x());
        QVERIFY(plot->chart()->xAxis->range().upper >= speed.last().x());
    }

    // The CSV holds exactly the rows on screen, the columns switched on.
    void exportHasTheRowsShown() {
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog2, ButtonEvent::Press), MotionResult::Done);
        poll(5);
        plot->findChild<QCheckBox*>("busVoltageCheck")->setChecked(false);
        QVERIFY(!plot->series(PlotSeries::BusVoltage)->visible());
        QTemporaryDir dir;
        const QString path = dir.filePath("plot.csv");
        plot->askSavePath = [&](QWidget*, const QString&, const QString&) { return path; };
        QTest::mouseClick(button("exportButton"), Qt::LeftButton);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), QString("time_s,speed_rpm,command_pulses,external_pulses"));
        const QList<QPointF> speed = points(PlotSeries::Speed);
        const QList<QPointF> pulses = points(PlotSeries::CommandPulse);
        const QList<QPointF> external = points(PlotSeries::ExternalPulse);
        QCOMPARE(lines.size(), speed.size());
        QCOMPARE(lines.size(), 5);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(',');
            QCOMPARE(cells.size(), 4);
            QCOMPARE(cells[0], QString::number(speed[i].x(), 'f', 3));
            QCOMPARE(cells[1].toDouble(), speed[i].y());
            QCOMPARE(cells[2].toDouble(), pulses[i].y());
            QCOMPARE(cells[3].toDouble(), external[i].y());
        }
        QCOMPARE(plot->findChild<QLabel*>("exportResult")->text(), QString("已导出 5 行"));

        // A folder that is not there: said so, nothing written.
        const QString gone = dir.filePath("gone/plot.csv");
        plot->askSavePath = [&](QWidget*, const QString&, const QString&) { return gone; };
        QTest::mouseClick(button("exportButton"), Qt::LeftButton);
        QVERIFY(plot->findChild<QLabel*>("exportResult")->text().contains("gone/plot.csv"));
        QVERIFY(!QFile::exists(gone));
    }

    void pauseStopsNewPoints() {
        QCOMPARE(motion->MotionTestCB(MotionButton::Jog2, ButtonEvent::Press), MotionResult::Done);
        poll(3);
        QTest::mouseClick(button("pauseButton"), Qt::LeftButton);
        QVERIFY(plot->isPaused());
        QCOMPARE(button("pauseButton")->text(), QString("继续"));
        const QList<QPointF> frozen = points(PlotSeries::CommandPulse);
        const int requests = link->requests();
        poll(4);
        QCOMPARE(link->requests(), requests + 4);  // the poll goes on
        QCOMPARE(points(PlotSeries::CommandPulse), frozen);
        QCOMPARE(plot->recorder().ring().size(), std::size_t(3));

        QTest::mouseClick(button("pauseButton"), Qt::LeftButton);
        QCOMPARE(button("pauseButton")->text(), QString("暂停"));
        poll(2);
        QCOMPARE(points(PlotSeries::CommandPulse).size(), 5);
        QVERIFY(points(PlotSeries::CommandPulse).last().y() > frozen.last().y());
    }
};

QTEST_MAIN(PlotWindowTest)
#include "test_plot_window.moc"
