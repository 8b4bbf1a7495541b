// The stop requests of a long run: each signal that ends a program clears
// the run's flag, the second one as the first, and the program goes on; when
// the run is over, what the program did before is back.

#include "platform/StopRequests.h"

#include <QtTest>

#include <csignal>

namespace {
int before = 0;  // signals the handler in place before the run saw
void countBefore(int) { ++before; }
}  // namespace

class StopRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void everySignalStopsTheRun_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl-C") << SIGINT;
        QTest::newRow("kill") << SIGTERM;
        QTest::newRow("terminal closed") << SIGHUP;
    }
    void everySignalStopsTheRun() {
        QFETCH(int, signal);
        before = 0;
        struct sigaction counting {};
        counting.sa_handler = countBefore;
        struct sigaction original {};
        QVERIFY(::sigaction(signal, &counting, &original) == 0);
        {
            std::atomic<bool> runFlag{true};
            dravolt::StopRequests stop(runFlag);
            for (int time = 0; time < 3; ++time) {
                QVERIFY(std::raise(signal) == 0);
                QVERIFY2(!runFlag, qPrintable(QString("request %1").arg(time + 1)));
                runFlag = true;  // the run goes on, as if it had not stopped yet
            }
            QCOMPARE(before, 0);
        }
        QVERIFY(std::raise(signal) == 0);
        QCOMPARE(before, 1);
        QVERIFY(::sigaction(signal, &original, nullptr) == 0);
    }
};

QTEST_GUILESS_MAIN(StopRequestsTest)
#include "test_stop_requests.moc"
