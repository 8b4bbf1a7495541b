// The plot's core: the ring that never grows, the span shown, the points
// thinned without losing peaks, alarm marks, the CSV text, pausing; and the
// console log saved oldest first, whole or not at all.

#include "core/motion/StatusPlot.h"
#include "core/modbus/TrafficLog.h"
#include "core/text/Number.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using namespace dravolt;
Q_DECLARE_METATYPE(dravolt::PlotSeriesSet)

namespace {
// A sample at `time` whose every series holds `value`.
StatusSample at(double time, double value = 0, uint8_t alarms = 0) {
    StatusSample s;
    s.time = time;
    s.values.fill(value);
    s.alarms = alarms;
    return s;
}
SampleRing ringOf(const std::vector<StatusSample>& samples, std::size_t capacity = kPlotRingCapacity) {
    SampleRing ring(capacity);
    for (const auto& s : samples)
        ring.push(s);
    return ring;
}
}  // namespace

class StatusPlotTest : public QObject {
    Q_OBJECT
private slots:
    void sampleFromStatus() {
        DriveStatus status;
        status.commandSpeed = -10;
        status.busVoltage = 24.5;
        status.commandPulse = 131073;
        status.externalPulse = -1;
        status.alarms = {false, true, false, true, false};
        const StatusSample s = MakeStatusSample(1.5, status);
        QCOMPARE(s.value(PlotSeries::Speed), -10.0);
        QCOMPARE(s.value(PlotSeries::BusVoltage), 24.5);
        QCOMPARE(s.value(PlotSeries::CommandPulse), 131073.0);
        QCOMPARE(s.value(PlotSeries::ExternalPulse), -1.0);
        QCOMPARE(s.alarms, uint8_t(0b01010));
    }

    // An hour of polls 500 ms apart keeps the newest `capacity` samples, in order.
    void ringKeepsTheNewest() {
        SampleRing ring;
        for (int i = 0; i < 7200; ++i)
            ring.push(at(i * 0.5, i));
        QCOMPARE(ring.size(), kPlotRingCapacity);
        QCOMPARE(ring.capacity(), kPlotRingCapacity);
        QCOMPARE(ring[0].value(PlotSeries::Speed), double(7200 - kPlotRingCapacity));
        QCOMPARE(ring.newest().value(PlotSeries::Speed), 7199.0);
        for (std::size_t i = 1; i < ring.size(); ++i)
            QVERIFY(ring[i].time > ring[i - 1].time);
        QCOMPARE(ring.lowerBound(3599.0), ring.size() - 2);
        QCOMPARE(ring.lowerBound(3598.9), ring.size() - 2);
        QCOMPARE(ring.lowerBound(0), std::size_t(0));
        QCOMPARE(ring.lowerBound(4000), ring.size());
    }

    void shownSpan_data() {
        QTest::addColumn<int>("samples");  // one per second from 0
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("count");
        QTest::newRow("nothing yet") << 0 << 60.0 << 0.0 << 60.0 << 0;
        QTest::newRow("filling") << 20 << 60.0 << 0.0 << 60.0 << 20;
        QTest::newRow("scrolling") << 100 << 60.0 << 39.0 << 99.0 << 61;
        QTest::newRow("below 10 s") << 100 << 2.0 << 89.0 << 99.0 << 11;
        QTest::newRow("above 10 min") << 1000 << 3600.0 << 399.0 << 999.0 << 601;
    }
    void shownSpan() {
        QFETCH(int, samples);
        QFETCH(double, window);
        SampleRing ring;
        for (int i = 0; i < samples; ++i)
            ring.push(at(i));
        const PlotSpan span = ShownSpan(ring, window);
        QTEST(span.start, "start");
        QTEST(span.end, "end");
        QTEST(int(span.count()), "count");
    }

    // Few samples are drawn as they are; many are thinned to a low and a
    // high point per column, keeping every peak.
    void thinning() {
        std::vector<StatusSample> samples;
        for (int i = 0; i < 10; ++i)
            samples.push_back(at(i, i * 10));
        SampleRing few = ringOf(samples);
        const auto all = PlotPoints(few, ShownSpan(few, 10), PlotSeries::Speed, 5);
        QCOMPARE(all.size(), std::size_t(10));
        QCOMPARE(all[3], (PlotPoint{3, 30}));

        SampleRing many;  // 1000 s, of which the newest 600 s are shown
        for (int i = 0; i < 4000; ++i)
            many.push(at(i * 0.25, i == 2000 ? 3000 : i == 3001 ? -3000 : i == 100 ? 9999 : 0));
        const PlotSpan span = ShownSpan(many, 600);
        QCOMPARE(span.count(), std::size_t(2401));
        const auto thinned = PlotPoints(many, span, PlotSeries::Speed, 100);
        QVERIFY(thinned.size() <= 200);
        QVERIFY(std::is_sorted(thinned.begin(), thinned.end()));
        QCOMPARE(std::count(thinned.begin(), thinned.end(), PlotPoint{500, 3000}), 1);
        QCOMPARE(std::count(thinned.begin(), thinned.end(), PlotPoint{750.25, -3000}), 1);
        QCOMPARE(PlotValueRange(many, span, PlotSeries::Speed), (std::pair<double, double>{-3000, 3000}));
    }

    void alarmMarks() {
        SampleRing ring = ringOf({at(0), at(1, 0, 1), at(2, 0, 1), at(3), at(4, 0, 4)});
        QCOMPARE(AlarmMarks(ring, ShownSpan(ring, 10), 100), (std::vector<double>{1, 2, 4}));
        // Thinned: one mark per column at most.
        SampleRing busy;
        for (int i = 0; i < 1000; ++i)
            busy.push(at(i * 0.01, 0, 2));
        QCOMPARE(AlarmMarks(busy, ShownSpan(busy, 10), 10).size(), std::size_t(10));
    }

    void csv_data() {
        QTest::addColumn<PlotSeriesSet>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("all series") << PlotSeriesSet{true, true, true, true}
                                    << "time_s,speed_rpm,bus_voltage_v,command_pulses,external_pulses\n"
                                       "0.500,-10,24.00,131073,-1\n"
                                       "1.000,300,23.95,140000,0\n";
        QTest::newRow("speed and pulses") << PlotSeriesSet{true, false, true, false}
                                          << "time_s,speed_rpm,command_pulses\n"
                                             "0.500,-10,131073\n"
                                             "1.000,300,140000\n";
        QTest::newRow("none") << PlotSeriesSet{} << "time_s\n0.500\n1.000\n";
    }
    void csv() {
        QFETCH(PlotSeriesSet, shown);
        StatusSample a = at(0.5);
        a.values = {-10, 24, 131073, -1};
        StatusSample b = at(1);
        b.values = {300, 23.95, 140000, 0};
        SampleRing ring = ringOf({at(-100), a, b});
        const PlotSpan span = ShownSpan(ring, 10);
        QCOMPARE(span.count(), std::size_t(2));
        QTEST(QString::fromStdString(PlotCsv(ring, span, shown)), "text");
    }

    // Numbers in files keep '.' as their decimal point under a user's
    // locale that writes a comma (a comma would shift every CSV column).
    void csvUnderACommaLocale_data() {
        QTest::addColumn<QString>("locale");
#ifdef _WIN32
        // The C runtime of Windows names its locales by language and country.
        QTest::newRow("de_DE") << "German_Germany.1252";
        QTest::newRow("fr_FR") << "French_France.1252";
        QTest::newRow("ru_RU") << "Russian_Russia.1251";
#else
        QTest::newRow("de_DE") << "de_DE.UTF-8";
        QTest::newRow("fr_FR") << "fr_FR.UTF-8";
        QTest::newRow("ru_RU") << "ru_RU.UTF-8";
#endif
    }
    void csvUnderACommaLocale() {
        QFETCH(QString, locale);
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        QVERIFY2(std::setlocale(LC_ALL, locale.toUtf8().constData()),
                 qPrintable(locale + " is not installed: scripts/setup installs locales-all"));
        const std::string point = std::localeconv()->decimal_point;
        StatusSample a = at(1.25);
        a.values = {-10, 24.5, 131073, -1};
        const std::string csv = PlotCsv(ringOf({a}), PlotSpan{0, 1}, PlotSeriesSet{true, true, true, true});
        const std::string wide = formatFixed(1234567.5, 1);
        std::setlocale(LC_ALL, previous.c_str());
        QCOMPARE(point, std::string(","));  // the locale does write a comma
        QCOMPARE(QString::fromStdString(csv), QString("time_s,speed_rpm,bus_voltage_v,command_pulses,external_pulses\n"
                                                      "1.250,-10,24.50,131073,-1\n"));
        QCOMPARE(wide, std::string("1234567.5"));
    }

    void pauseTakesNothing() {
        using Clock = StatusRecorder::Clock;
        StatusRecorder recorder;
        const Clock::time_point t0{};
        DriveStatus status;
        QVERIFY(recorder.record(status, t0 + std::chrono::seconds(5)));
        recorder.paused = true;
        QVERIFY(!recorder.record(status, t0 + std::chrono::seconds(6)));
        recorder.paused = false;
        QVERIFY(recorder.record(status, t0 + std::chrono::milliseconds(7500)));
        QCOMPARE(recorder.ring().size(), std::size_t(2));
        QCOMPARE(recorder.ring()[0].time, 0.0);  // counted from the first sample
        QCOMPARE(recorder.ring()[1].time, 2.5);
    }

    void logOldestFirst() {
        QCOMPARE(TrafficLogText({"third", "second", "first"}), std::string("first\nsecond\nthird\n"));
        QCOMPARE(TrafficLogText({}), std::string());

        QTemporaryDir dir;
        const QString path = dir.filePath("traffic.log");
        std::string error;
        QVERIFY(SaveTrafficLog(path.toStdString(), {"RX:01 ", "TX:01 "}, error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("TX:01 \nRX:01 \n"));
        file.close();
        // A folder that is not there: false, a reason, the old file untouched.
        QVERIFY(!SaveTrafficLog(dir.filePath("none/traffic.log").toStdString(), {"x"}, error));
        QVERIFY(error.find("none/traffic.log") != std::string::npos);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("TX:01 \nRX:01 \n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"traffic.log"});
    }
};

QTEST_APPLESS_MAIN(StatusPlotTest)
#include "test_status_plot.moc"
