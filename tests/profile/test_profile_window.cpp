// The calculator window: fields, indicators, the one red plot, the cursor
// driven by the mouse, the axis reset and the refusals.

#include "configurator/profile/BoundedSpinBox.h"
#include "configurator/profile/ProfileWindow.h"
#include "tests/support/GraphPoints.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <cmath>

using namespace dravolt;

class ProfileWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ProfileWindow> w;

    // A missing control aborts the run with its name, because callers dereference the result at
    // once. QVERIFY cannot stand here: on failure it returns without a value. The window owns the
    // control, so the pointer must not be kept past cleanup.
    template <typename T> T* find(const char* name) {
        auto* c = w->findChild<T*>(name);
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    QString text(const char* name) { return find<QLineEdit>(name)->text(); }
    // Picks the graphs by name, so other graphs in the chart do not disturb the count. A size of 1
    // after several calculations means the old plot was replaced, not added to.
    QList<QCPGraph*> timeSpeedPlots() {
        QList<QCPGraph*> plots;
        for (int i = 0; i < w->chart()->graphCount(); ++i)
            if (w->chart()->graph(i)->name() == "Time-Speed")
                plots << w->chart()->graph(i);
        return plots;
    }
    // The units are set before the values because a unit change converts what the field holds: 10
    // entered under index 1 would become 0.1667 on switching to index 0. The caller still has to
    // click calcButton.
    void setExample(int distance) {
        find<QComboBox>("speedUnit")->setCurrentIndex(0);
        find<QComboBox>("accUnit")->setCurrentIndex(0);
        find<QComboBox>("decUnit")->setCurrentIndex(0);
        find<BoundedSpinBox>("speedEdit")->setValue(10);
        find<BoundedSpinBox>("accEdit")->setValue(100);
        find<BoundedSpinBox>("decEdit")->setValue(50);
        find<BoundedSpinBox>("pprEdit")->setValue(1000);
        find<QSpinBox>("distanceEdit")->setValue(distance);
    }
    QWidget* viewport() { return find<QCustomPlot>("chartView"); }

private slots:
    void init() {
        w = std::make_unique<ProfileWindow>();
        w->resize(900, 500);
        w->show();
        // Pixel positions and mouse events depend on the laid-out window, so each test waits until
        // it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanup() { w.reset(); }

    void startsWithTheDefaultsProfile() {
        QCOMPARE(timeSpeedPlots().size(), 1);
        QVERIFY(w->lastResult().ok);
        QVERIFY(!text("totalValue").isEmpty());
        QCPGraph* plot = timeSpeedPlots().first();
        QCOMPARE(plot->pen().color(), QColor(0xFF0000));
        // The five points are the start, the end of the acceleration, the start of the
        // deceleration, the end of the move and a short tail at speed 0.
        QCOMPARE(plot->data()->size(), 5);
        QVERIFY(w->chart()->legend->visible());
    }

    void calculateShowsResultsAndOnePlot() {
        setExample(100000);
        find<QPushButton>("calcButton")->click();
        // At 10 rev/s, accelerating at 100 takes 0.1 s and covers 0.5 rev, or 500 pulses; slowing
        // at 50 takes 0.2 s and covers 1000. The remaining 98500 pulses at 10000 per second last
        // 9.85 s, so the total is 10.15 s.
        QCOMPARE(text("saValue"), "500");
        QCOMPARE(text("sdValue"), "1000");
        QCOMPARE(text("peakValue"), "10");
        QCOMPARE(text("taValue"), "0.1");
        QCOMPARE(text("tdValue"), "0.2");
        QCOMPARE(text("totalValue"), "10.15");
        find<QPushButton>("calcButton")->click();
        QCOMPARE(timeSpeedPlots().size(), 1);
        const auto points = graphPoints(timeSpeedPlots().first());
        const QList<double> times{0, 0.1, 9.95, 10.15, 10.25};
        const QList<double> speeds{0, 10, 10, 0, 0};
        for (int i = 0; i < 5; ++i) {
            // QCOMPARE tolerates a relative error for doubles, which leaves no room around 0.
            // Adding 1 to both sides makes the tolerance nearly absolute for the small times.
            QCOMPARE(points[i].x() + 1, times[i] + 1);
            QCOMPARE(points[i].y(), speeds[i]);
        }
        // The peak speed stays in revolutions per second whatever the unit shows.
        find<QComboBox>("speedUnit")->setCurrentIndex(1);
        find<QPushButton>("calcButton")->click();
        QCOMPARE(text("peakValue"), "10");
    }

    // Return in a field calculates, as the default button promises; in the
    // distance field as in the others.
    void returnCalculates_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("distance") << "distanceEdit";
        QTest::newRow("speed") << "speedEdit";
    }
    void returnCalculates() {
        QFETCH(QString, field);
        setExample(100000);
        auto* box = find<QAbstractSpinBox>(qPrintable(field));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(text("totalValue"), "10.15");
    }

    void unitChangeConvertsWithoutRecalculating() {
        setExample(1000);
        find<QPushButton>("calcButton")->click();
        const QString total = text("totalValue");
        auto* speed = find<BoundedSpinBox>("speedEdit");
        find<QComboBox>("speedUnit")->setCurrentIndex(1);
        // Index 1 counts per minute: 10 x 60 = 600 for the speed and 100 x 60 = 6000 for the
        // acceleration. The results and the plot stay as calculated, since nothing clicks
        // calcButton again.
        QCOMPARE(speed->value(), 600.0);
        QCOMPARE(text("totalValue"), total);
        find<QComboBox>("accUnit")->setCurrentIndex(1);
        QCOMPARE(find<BoundedSpinBox>("accEdit")->value(), 6000.0);
        find<QComboBox>("speedUnit")->setCurrentIndex(0);
        QCOMPARE(speed->value(), 10.0);
        QCOMPARE(text("totalValue"), total);
        QCOMPARE(graphPoints(timeSpeedPlots().first())[1].y(), w->lastResult().peakSpeed);
    }

    void cursorFollowsTheMouse() {
        setExample(100000);
        find<QPushButton>("calcButton")->click();
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, w->viewportPointAt(5, 0));
        // A click lands on a whole pixel, so the cursor time can only be near the requested 5 s.
        QVERIFY(std::abs(w->cursorTime() - 5) < 0.1);
        QCOMPARE(text("cursorSpeedValue"), "10");
        // Drag into the deceleration: the read-out is the profile at the cursor.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, w->viewportPointAt(2, 0));
        // The move event is built by hand so that it reports the left button as held, which tells
        // a drag from a plain hover.
        QMouseEvent move(QEvent::MouseMove, w->viewportPointAt(10.05, 0),
                         viewport()->mapToGlobal(w->viewportPointAt(10.05, 0)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, w->viewportPointAt(10.05, 0));
        QVERIFY(std::abs(w->cursorTime() - 10.05) < 0.1);
        QCOMPARE(text("cursorTimeValue"), QString::number(w->cursorTime(), 'g', 6));
        // The expected speed is taken at the time the cursor really reached. At 50 rev/s² one
        // pixel already changes the speed visibly, so a fixed 5 would not match.
        QCOMPARE(text("cursorSpeedValue"), QString::number(ProfileSpeedAt(w->lastResult(), w->cursorTime()), 'g', 6));
    }

    void cursorReadOut_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("speed");
        // Half way up the ramp, 100 x 0.05 gives 5. At 10.05 s there is 0.1 s left before the end
        // at 10.15 s, and 50 x 0.1 gives 5 again.
        QTest::newRow("accelerating") << 0.05 << "5";
        QTest::newRow("cruising") << 5.0 << "10";
        QTest::newRow("decelerating") << 10.05 << "5";
        QTest::newRow("after the move") << 10.2 << "0";
    }
    void cursorReadOut() {
        QFETCH(double, x);
        QFETCH(QString, speed);
        setExample(100000);
        find<QPushButton>("calcButton")->click();
        w->updatemaker(ProfileWindow::GraphEvent::Commit, x);
        QCOMPARE(text("cursorTimeValue"), QString::number(x, 'g', 6));
        QCOMPARE(text("cursorSpeedValue"), speed);
    }

    void rightClickResetsBothAxes() {
        setExample(1000);
        find<QPushButton>("calcButton")->click();
        QTest::mouseClick(viewport(), Qt::RightButton, {}, viewport()->rect().center());
        const auto r = w->lastResult();
        const QCPRange x = w->chart()->xAxis->range();
        const QCPRange y = w->chart()->yAxis->range();
        QCOMPARE(x.lower, 0.0);
        // The time axis runs past the end of the move by one acceleration time, which is where the
        // plot's last point lies.
        QCOMPARE(x.upper, r.T + r.ta);
        QCOMPARE(y.lower, 0.0);
        QCOMPARE(y.upper, r.peakSpeed);
    }

    // The reason names the field and the value typed, and says why: greater
    // than 0 for zero or negative entries, the limits for the others.
    void refusedEntries_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero speed") << "speedEdit"
                                    << "0"
                                    << "必须大于 0";
        QTest::newRow("negative acceleration") << "accEdit"
                                               << "-5"
                                               << "必须大于 0";
        QTest::newRow("lone minus sign") << "decEdit"
                                         << "-"
                                         << "必须大于 0";
        QTest::newRow("zero deceleration") << "decEdit"
                                           << "0"
                                           << "必须大于 0";
        QTest::newRow("zero pulses per revolution") << "pprEdit"
                                                    << "0"
                                                    << "必须大于 0";
        QTest::newRow("pulses per revolution too large") << "pprEdit"
                                                         << "70000"
                                                         << "1 到 65535";
        QTest::newRow("speed too large") << "speedEdit"
                                         << "20000000"
                                         << "0.001 到 10000000";
    }
    void refusedEntries() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        auto* box = find<BoundedSpinBox>(field.toLatin1().constData());
        const double before = box->value();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // The reason is read while the field still has the focus, so the refusal must come during
        // typing and not only when the entry is finished.
        const QString shown = find<QLabel>("refusalLabel")->text();
        QVERIFY2(shown.contains(reason) && shown.contains("“" + typed + "”"), qPrintable(shown));
        const QString fieldName = field == "speedEdit" ? "速度"
                                  : field == "accEdit" ? "加速度"
                                  : field == "decEdit" ? "减速度"
                                                       : "每转脉冲数";
        QVERIFY2(shown.startsWith(fieldName), qPrintable(shown));
        // The reason stays visible while the field goes back to its last value.
        find<QPushButton>("calcButton")->setFocus();
        QCOMPARE(box->value(), before);
        QVERIFY(find<QLabel>("refusalLabel")->text().contains(reason));
        find<QPushButton>("calcButton")->click();
        // The calculation runs with the restored value, so each result must still be a finite
        // number.
        for (const char* name : {"taValue", "tdValue", "totalValue", "peakValue", "saValue", "sdValue"}) {
            bool ok = false;
            const double v = text(name).toDouble(&ok);
            QVERIFY2(ok && std::isfinite(v), name);
        }
        // A good entry clears the reason.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "20");
        QVERIFY(find<QLabel>("refusalLabel")->text().isEmpty());
    }

    void distanceZeroAndNegativeStayFinite() {
        setExample(0);
        find<QPushButton>("calcButton")->click();
        QCOMPARE(text("totalValue"), "0");
        for (const QPointF& p : graphPoints(timeSpeedPlots().first()))
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
        // With no distance the plot has no extent in time or speed, so resetting the axes and then
        // turning a pixel into a time must not yield infinity or NaN.
        QTest::mouseClick(viewport(), Qt::RightButton, {}, viewport()->rect().center());
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewport()->rect().center());
        QVERIFY(std::isfinite(w->cursorTime()));
        QCOMPARE(text("cursorSpeedValue"), "0");
        setExample(-1000);
        find<QPushButton>("calcButton")->click();
        // The move is too short to reach 10 rev/s. The acceleration share, -1000 x 50/150 =
        // -333.3, is rounded down to -334, which leaves 666 pulses for the deceleration; sqrt(2 x
        // 50000 x 666) is the peak in pulses per second, and dividing by 1000 gives about 8.16
        // rev/s.
        QCOMPARE(text("saValue"), "-334");
        QCOMPARE(text("peakValue"), QString::number(std::sqrt(66600000.0) / 1000, 'g', 6));
    }

    void closeHides() {
        find<QPushButton>("closeButton")->click();
        QVERIFY(!w->isVisible());
        w->ShowProfilePanel();
        QVERIFY(w->isVisible());
        // A close request hides the window like the button does, and the plot is still there
        // afterwards.
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(timeSpeedPlots().size(), 1);
    }
};

QTEST_MAIN(ProfileWindowTest)
#include "test_profile_window.moc"
