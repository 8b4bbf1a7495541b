// The drive search against dravolt-sim on its timed line: the time it says
// is left against the time the probes take, and the drive it finds.

#include "core/link/PortChoice.h"
#include "core/modbus/DriveScan.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/support/SimProcess.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace dravolt;

namespace {
DriveScan::PortOpener openerOf(const std::string& device) {
    return [device](const SerialSettings& settings, std::string& error) {
        return openLinkPort(parsePortChoice(device), settings, kScanSilenceSeconds, error);
    };
}
}  // namespace

class DriveScanTest : public QObject {
    Q_OBJECT
private slots:
    // Addresses where no drive answers, at the simulated line's own rate:
    // the first figure, from the reckoning alone, and the figure half-way,
    // scaled by the time taken so far, both come close to the time the rest
    // of the search then takes, and the figure falls to 0 at its end.
    void timeLeftMatchesTheLine_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("lastSlave");
        QTest::newRow("9600") << 9600 << 16;
        QTest::newRow("115200") << 115200 << 24;
    }
    void timeLeftMatchesTheLine() {
        QFETCH(int, baud);
        QFETCH(int, lastSlave);
        SimProcess sim({"--wire", "--baud", QString::number(baud), "--slave", "200"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        ScanPlan plan;
        plan.bauds = {baud};
        plan.lastSlave = lastSlave;
        RecordingConsole traffic;
        DriveScan scan(plan, openerOf(sim.device()), traffic);
        const double firstFigure = scan.secondsLeft();
        QVERIFY(firstFigure > 0);

        QElapsedTimer clock;
        clock.start();
        double halfWayFigure = 0;
        qint64 halfWayMs = 0;
        while (scan.step()) {
            if (scan.probesDone() == lastSlave / 2) {
                halfWayMs = clock.elapsed();
                halfWayFigure = scan.secondsLeft(halfWayMs / 1000.0);
            }
        }
        const double totalSeconds = clock.elapsed() / 1000.0;
        const double restSeconds = totalSeconds - halfWayMs / 1000.0;
        QVERIFY2(scan.portError().empty(), scan.portError().c_str());
        QVERIFY(scan.found().empty());
        QCOMPARE(scan.probesDone(), lastSlave);
        QCOMPARE(scan.secondsLeft(totalSeconds), 0.0);
        const QByteArray figures = QByteArray::number(firstFigure) + " s and " + QByteArray::number(halfWayFigure) +
                                   " s said, " + QByteArray::number(totalSeconds) + " s and " +
                                   QByteArray::number(restSeconds) + " s taken";
        qInfo("%s", figures.constData());
        QVERIFY2(firstFigure > 0.6 * totalSeconds && firstFigure < 1.6 * totalSeconds, figures.constData());
        QVERIFY2(halfWayFigure > 0.7 * restSeconds && halfWayFigure < 1.4 * restSeconds, figures.constData());
    }

    // A slower rate costs more per address, and what is left counts every
    // rate still to come: the figure before the first probe is the sum of
    // the figures of each rate searched alone.
    void timeLeftCountsEveryRate() {
        auto figureOf = [](std::vector<int> bauds) {
            ScanPlan plan;
            plan.bauds = std::move(bauds);
            RecordingConsole traffic;
            DriveScan scan(plan, openerOf("/dev/null"), traffic);
            return scan.secondsLeft();
        };
        const double slow = figureOf({9600});
        const double fast = figureOf({115200});
        QVERIFY(slow > fast);
        QCOMPARE(figureOf({9600, 115200}), slow + fast);
        QVERIFY(figureOf(ScanPlan().bauds) > 5 * fast);
    }

    // A drive found ends the search: nothing is left.
    void foundDriveLeavesNothing() {
        SimProcess sim({"--wire", "--baud", "115200", "--slave", "5"});
        QVERIFY2(sim.isReady(), qPrintable(sim.errorText()));
        ScanPlan plan;
        plan.bauds = {115200};
        RecordingConsole traffic;
        DriveScan scan(plan, openerOf(sim.device()), traffic);
        const double before = scan.secondsLeft();
        double previous = before;
        while (scan.step()) {
            QVERIFY(scan.secondsLeft() < previous);
            previous = scan.secondsLeft();
        }
        QCOMPARE(scan.found().size(), std::size_t(1));
        QCOMPARE(scan.found()[0].slave, 5);
        QCOMPARE(scan.secondsLeft(), 0.0);
    }
};

QTEST_GUILESS_MAIN(DriveScanTest)
#include "test_drive_scan.moc"
