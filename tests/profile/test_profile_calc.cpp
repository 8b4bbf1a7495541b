// The profile calculation, its cursor read-out and the refused inputs.

#include "core/motion/ProfileCalc.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace dravolt;
using Times = QList<double>;

// Runs CalcProfile on table rows and compares the ramps, peak speed, times and plot points with
// values worked out by hand. Qt Test calls each slot once per row of the slot with the same name
// plus _data, and QFETCH finds a column by its name and type, so the two must change together.
// Results also go through ProfileSpeedAt, which reads the speed at a time from a finished profile,
// including a refused one. Most numbers come from one move: 10 rev/s, ramps of 100 and 50 rev/s²,
// 1000 pulses per revolution.
class ProfileCalcTest : public QObject {
    Q_OBJECT

    static ProfileInput input(double v, int vu, double a, int au, double d, int du, int n, int32_t p) {
        // Each rate is followed by its own unit selector, 1 for per second or 60 for per minute.
        ProfileInput in;
        in.speed = v;
        in.speedUnit = vu;
        in.acceleration = a;
        in.accelerationUnit = au;
        in.deceleration = d;
        in.decelerationUnit = du;
        in.pulsesPerRev = n;
        in.distance = p;
        return in;
    }
    static bool allFinite(const ProfileResult& r) {
        // The doubles a plot or read-out would use are covered here; Sa and Sd are whole numbers
        // and cannot be infinite or NaN.
        for (double v : {r.ta, r.td, r.T, r.peakSpeed, r.acceleration})
            if (!std::isfinite(v))
                return false;
        for (int i = 0; i < 5; ++i)
            if (!std::isfinite(r.time[i]) || !std::isfinite(r.speed[i]))
                return false;
        return true;
    }

private slots:
    void profiles_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("speedUnit");
        QTest::addColumn<double>("acc");
        QTest::addColumn<int>("accUnit");
        QTest::addColumn<double>("dec");
        QTest::addColumn<int>("decUnit");
        QTest::addColumn<int>("ppr");
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("triangle");
        // Ramp distances are in pulses and carry the sign of the move.
        QTest::addColumn<qlonglong>("Sa");
        QTest::addColumn<qlonglong>("Sd");
        QTest::addColumn<double>("peak");
        QTest::addColumn<double>("ta");
        QTest::addColumn<double>("td");
        QTest::addColumn<double>("T");

        // Peak in rev/s when 1000 pulses are too few to reach 10 rev/s. Deceleration gets 1000 *
        // 100 / 150 = 666.67, kept as 666 whole pulses, and sqrt(2 * 666 * 50000) = 8160.9
        // pulses/s, divided by 1000 pulses per revolution.
        const double vpk = std::sqrt(66600000.0) / 1000;  // 8.1609...
        // 10 rev/s is 10000 pulses/s, so Sa = 10000² / (2 * 100000) = 500 and Sd = 10000² / (2 *
        // 50000) = 1000. The other 98500 pulses take 9.85 s at full speed, and with ramps of 0.1
        // and 0.2 s T is 10.15.
        QTest::newRow("trapezoid") << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << 100000 << false << 500LL << 1000LL
                                   << 10.0 << 0.1 << 0.2 << 10.15;
        // Per-minute accelerations are divided by 60 once, not twice: 6000 becomes 100 rev/s².
        QTest::newRow("per-minute units") << 600.0 << 60 << 6000.0 << 60 << 3000.0 << 60 << 1000 << 100000 << false
                                          << 500LL << 1000LL << 10.0 << 0.1 << 0.2 << 10.15;
        QTest::newRow("mixed units") << 600.0 << 60 << 100.0 << 1 << 3000.0 << 60 << 1000 << 100000 << false << 500LL
                                     << 1000LL << 10.0 << 0.1 << 0.2 << 10.15;
        // Sa and Sd must add up to the distance, so with Sd at 666 the acceleration gets 334, not
        // the 333 that rounding 333.33 would give.
        QTest::newRow("triangle") << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << 1000 << true << 334LL << 666LL
                                  << vpk << vpk / 100 << vpk / 50 << vpk / 100 + vpk / 50;
        // The ramps need 500 + 1000 = 1500 pulses, exactly the distance: full speed is just
        // reached and the cruise lasts 0 s.
        QTest::newRow("equality is a trapezoid") << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << 1500 << false
                                                 << 500LL << 1000LL << 10.0 << 0.1 << 0.2 << 0.3;
        // 1499 * 100 / 150 = 999.33 leaves Sd at 999 and Sa at 500. The peak follows from the 999
        // whole pulses, about 9.995 rev/s, just under the 10 asked for.
        QTest::newRow("one pulse short of it is a triangle")
            << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << 1499 << true << 500LL << 999LL
            << std::sqrt(2.0 * 999 * 50000) / 1000 << std::sqrt(2.0 * 999 * 50000) / 1000 / 100
            << std::sqrt(2.0 * 999 * 50000) / 1000 / 50 << std::sqrt(2.0 * 999 * 50000) / 1000 * (0.01 + 0.02);
        // Only Sa and Sd turn negative; peak speed and times stay those of the forward move.
        QTest::newRow("reverse move mirrors the distances")
            << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << -1000 << true << -334LL << -666LL << vpk << vpk / 100
            << vpk / 50 << vpk / 100 + vpk / 50;
        // Zero is shorter than the 1500 pulses of the ramps, so it counts as a triangle, with
        // every value exactly 0.
        QTest::newRow("distance 0 stands still")
            << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << 0 << true << 0LL << 0LL << 0.0 << 0.0 << 0.0 << 0.0;
        // The magnitude 2147483648 is one more than int32_t can hold, so negating the distance in
        // 32 bits would overflow. The cruise covers that magnitude less 1500 pulses at 10000
        // pulses/s.
        QTest::newRow("most negative distance")
            << 10.0 << 1 << 100.0 << 1 << 50.0 << 1 << 1000 << std::numeric_limits<int32_t>::min() << false << -500LL
            << -1000LL << 10.0 << 0.1 << 0.2 << 0.3 + (2147483648.0 - 1500) / 10000;
    }
    void profiles() {
        QFETCH(double, speed);
        QFETCH(int, speedUnit);
        QFETCH(double, acc);
        QFETCH(int, accUnit);
        QFETCH(double, dec);
        QFETCH(int, decUnit);
        QFETCH(int, ppr);
        QFETCH(int, distance);
        QFETCH(bool, triangle);
        QFETCH(qlonglong, Sa);
        QFETCH(qlonglong, Sd);
        QFETCH(double, peak);
        QFETCH(double, ta);
        QFETCH(double, td);
        QFETCH(double, T);

        auto r = CalcProfile(input(speed, speedUnit, acc, accUnit, dec, decUnit, ppr, distance));
        // Checked first, so that a refusal shows its reason rather than a mismatch in some number
        // further down.
        QVERIFY2(r.ok, r.error.c_str());
        QVERIFY(allFinite(r));
        QCOMPARE(r.triangle, triangle);
        QCOMPARE(r.Sa, Sa);
        QCOMPARE(r.Sd, Sd);
        QCOMPARE(r.peakSpeed, peak);
        QCOMPARE(r.ta, ta);
        QCOMPARE(r.td, td);
        QCOMPARE(r.T, T);
        // The five plot points: start, end of acceleration, start of
        // deceleration, end of the move, and a rest as long as ta after it.
        const std::array<double, 5> times{0, ta, T - td, T, T + ta};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(r.time[i] + 1, times[i] + 1);  // +1: fuzzy compare also near 0
        // Compared without the +1 used for the times: a relative comparison with 0 passes only for
        // exactly 0, so the start, end and rest speeds may carry no rounding residue.
        const std::array<double, 5> speeds{0, peak, peak, 0, 0};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(r.speed[i], speeds[i]);
    }

    // Literal times, where the table test derives its expected times from ta, td and T: 10.15 -
    // 0.2 = 9.95 and 10.15 + 0.1 = 10.25.
    void trapezoidPlotTimes() {
        auto r = CalcProfile(input(10, 1, 100, 1, 50, 1, 1000, 100000));
        const std::array<double, 5> expected{0, 0.1, 9.95, 10.15, 10.25};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(r.time[i] + 1, expected[i] + 1);
    }

    void cursor_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("speed");
        // Halfway up the ramp: 100 rev/s² * 0.05 s = 5 rev/s.
        QTest::newRow("accelerating") << 100000 << 0.05 << 5.0;
        QTest::newRow("at start") << 100000 << 0.0 << 0.0;
        QTest::newRow("end of acceleration") << 100000 << 0.1 << 10.0;
        QTest::newRow("cruising") << 100000 << 5.0 << 10.0;
        QTest::newRow("start of deceleration") << 100000 << 9.95 << 10.0;
        // 0.1 s before the end at 10.15, so 50 rev/s² * 0.1 s = 5 rev/s is left.
        QTest::newRow("decelerating") << 100000 << 10.05 << 5.0;
        QTest::newRow("end of move") << 100000 << 10.15 << 0.0;
        QTest::newRow("resting after") << 100000 << 10.2 << 0.0;
        QTest::newRow("triangle apex") << 1000 << std::sqrt(66600000.0) / 1000 / 100 << std::sqrt(66600000.0) / 1000;
        // All five plot times are 0 here, so plain interpolation between neighbouring points would
        // divide 0 by 0.
        QTest::newRow("standing still") << 0 << 0.0 << 0.0;
    }
    void cursor() {
        QFETCH(int, distance);
        QFETCH(double, x);
        QFETCH(double, speed);
        auto r = CalcProfile(input(10, 1, 100, 1, 50, 1, 1000, distance));
        QVERIFY(r.ok);
        QCOMPARE(ProfileSpeedAt(r, x) + 1, speed + 1);
    }

    void refused_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("acc");
        QTest::addColumn<double>("dec");
        QTest::addColumn<int>("ppr");
        QTest::addColumn<int>("speedUnit");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero speed") << 0.0 << 100.0 << 50.0 << 1000 << 1 << "Speed must be greater than 0";
        QTest::newRow("negative speed") << -10.0 << 100.0 << 50.0 << 1000 << 1 << "Speed must be greater than 0";
        QTest::newRow("zero acceleration") << 10.0 << 0.0 << 50.0 << 1000 << 1 << "Acceleration must be greater";
        QTest::newRow("negative deceleration") << 10.0 << 100.0 << -1.0 << 1000 << 1 << "Deceleration must be greater";
        QTest::newRow("zero pulses per revolution") << 10.0 << 100.0 << 50.0 << 0 << 1 << "Pulses per revolution";
        QTest::newRow("negative pulses per revolution") << 10.0 << 100.0 << 50.0 << -5 << 1 << "Pulses per revolution";
        QTest::newRow("pulses per revolution above 16 bits") << 10.0 << 100.0 << 50.0 << 65536 << 1 << "Pulses per";
        // NaN compares false with everything, so a test for speed <= 0 would let it through; the
        // check has to ask whether the speed is above 0.
        QTest::newRow("not a number") << std::nan("") << 100.0 << 50.0 << 1000 << 1 << "Speed must be greater than 0";
        // Infinity is above 0, so the range check has to catch it, hence the different message.
        QTest::newRow("infinite speed") << std::numeric_limits<double>::infinity() << 100.0 << 50.0 << 1000 << 1
                                        << "Speed must be from";
        QTest::newRow("speed above limit") << 2e7 << 100.0 << 50.0 << 1000 << 1 << "Speed must be from";
        QTest::newRow("unknown unit") << 10.0 << 100.0 << 50.0 << 1000 << 0 << "unit selector";
    }
    void refused() {
        QFETCH(double, speed);
        QFETCH(double, acc);
        QFETCH(double, dec);
        QFETCH(int, ppr);
        QFETCH(int, speedUnit);
        QFETCH(QString, reason);
        // Both accelerations stay in per second, so the unit selector row fails on the speed's
        // selector alone.
        auto r = CalcProfile(input(speed, speedUnit, acc, 1, dec, 1, ppr, 1000));
        QVERIFY(!r.ok);
        QVERIFY2(QString::fromStdString(r.error).contains(reason), r.error.c_str());
        // A refused result must still hold finite numbers, and its cursor speed reads 0.
        QVERIFY(allFinite(r));
        QCOMPARE(ProfileSpeedAt(r, 0.5), 0.0);
    }

    // The limits themselves give finite profiles, however extreme.
    void extremesStayFinite_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("acc");
        QTest::addColumn<int>("ppr");
        QTest::addColumn<int>("distance");
        QTest::newRow("fast, gentle, fine") << kProfileMaxRate << kProfileMinRate << kProfileMaxPpr << 1;
        QTest::newRow("fast, gentle, long")
            << kProfileMaxRate << kProfileMinRate << kProfileMaxPpr << std::numeric_limits<int32_t>::max();
        QTest::newRow("slow, hard, coarse")
            << kProfileMinRate << kProfileMaxRate << kProfileMinPpr << std::numeric_limits<int32_t>::max();
        QTest::newRow("slowest everything") << kProfileMinRate << kProfileMinRate << kProfileMinPpr << 1;
    }
    void extremesStayFinite() {
        QFETCH(double, speed);
        QFETCH(double, acc);
        QFETCH(int, ppr);
        QFETCH(int, distance);
        // The same numbers must be accepted in both units, so the limits hold for the value as
        // entered, not after conversion to per second.
        for (int unit : {kPerSecond, kPerMinute}) {
            auto r = CalcProfile(input(speed, unit, acc, unit, acc, unit, ppr, distance));
            QVERIFY2(r.ok, r.error.c_str());
            QVERIFY(allFinite(r));
            QVERIFY(r.peakSpeed >= 0);
            QVERIFY(r.T >= 0);
            // Start, middle of each ramp, middle of the move and its end; ramps may be extremely
            // short or long here.
            for (double x : {0.0, r.ta / 2, r.T / 2, r.T - r.td / 2, r.T})
                QVERIFY(std::isfinite(ProfileSpeedAt(r, x)));
        }
    }

    void unitChange_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("shown");
        QTest::newRow("to per minute") << 10.0 << 60 << 600.0;
        QTest::newRow("back to per second") << 600.0 << 1 << 10.0;
    }
    // The unit passed is the one being changed to: with 60, 10 becomes 600, and with 1, 600
    // becomes 10.
    void unitChange() {
        QFETCH(double, value);
        QFETCH(int, unit);
        QFETCH(double, shown);
        QCOMPARE(UnitChangedValue(value, unit), shown);
    }
};

// No application object is created, so tests added here cannot count on an event loop.
QTEST_APPLESS_MAIN(ProfileCalcTest)
#include "test_profile_calc.moc"
