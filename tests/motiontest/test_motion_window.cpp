// The motion-test window against dravolt-sim on a pty: refresh, field
// writes, I/O words, and the jog and positioning buttons driven by mouse
// and keyboard.

#include "configurator/motiontest/MotionTestWindow.h"
#include "tests/support/SimLink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

using namespace dravolt;

class MotionWindowTest : public QObject, SimOnLink {
    Q_OBJECT
    std::unique_ptr<MotionTestWindow> w;
    int parameterReads = 0;

    template <typename T> T* find(const char* name) {
        auto* c = w->findChild<T*>(name);
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    // Enters a value as the user does: type it and press Enter.
    void enter(QSpinBox* box, int value) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
    }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }

private slots:
    void init() {
        const QString failed = startLinked({"--noise", "0"});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        parameterReads = 0;
        // Reads all parameters as the parameter transfers do: two blocks of 100.
        auto readAll = [this] {
            ++parameterReads;
            if (link->master.ComIsOpen() != 1)
                return TransferResult::LinkClosed;
            for (uint16_t first : {0, 100})
                if (link->master.Modbus03Read(1, first, 100) != ModbusResult::MB_SUCCESS)
                    return TransferResult::Failed;
            return TransferResult::Done;
        };
        w = std::make_unique<MotionTestWindow>(link->drive, readAll);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanup() {
        w.reset();
        stopLinked();
    }

    void initReadsWhenTheLinkIsOpen() {
        QCOMPARE(parameterReads, 1);
        link->master.closeLink();
        MotionTestWindow closed(link->drive, [this] { return ++parameterReads, TransferResult::Done; });
        QCOMPARE(parameterReads, 1);
    }

    void refreshShowsTheDrive() {
        QCOMPARE(sim->command("set 60 0x00E3"), QString("ok"));
        QCOMPARE(sim->command("set 66 0x0013"), QString("ok"));
        QCOMPARE(sim->command("set 73 0xFFFF"), QString("ok"));
        QCOMPARE(sim->command("set 74 1"), QString("ok"));
        QCOMPARE(sim->command("set 72 600"), QString("ok"));
        QCOMPARE(sim->command("set 77 120"), QString("ok"));
        QCOMPARE(sim->command("set 94 123"), QString("ok"));
        QSignalSpy version(w.get(), &MotionTestWindow::firmwareVersionChanged);
        const int requestsBefore = link->requests();
        w->UpdateScopePanel();
        QCOMPARE(link->requests() - requestsBefore, 2);  // the two reads, no writes
        QCOMPARE(find<QSpinBox>("in1Function")->value(), 3);
        QCOMPARE(find<QComboBox>("in1Polarity")->currentIndex(), 1);
        QCOMPARE(find<QLineEdit>("in1Word")->text(), "227");
        QCOMPARE(find<QSpinBox>("out1Function")->value(), 3);
        QCOMPARE(find<QComboBox>("out1Polarity")->currentIndex(), 1);
        QCOMPARE(find<QLineEdit>("out1Word")->text(), "19");
        QCOMPARE(find<QSpinBox>("ppPulse")->value(), 131071);
        QCOMPARE(find<QSpinBox>("ppSpeed")->value(), 600);
        QCOMPARE(find<QSpinBox>("jogSpeed")->value(), 120);
        QCOMPARE(version.size(), 1);
        QCOMPARE(version.at(0).at(0).toDouble(), 1.23);
        QCOMPARE(link->writesTo(60), QList<int>{});  // a refresh writes nothing
    }

    void refreshWithLinkClosedLeavesFields() {
        find<QSpinBox>("jogSpeed")->blockSignals(true);
        find<QSpinBox>("jogSpeed")->setValue(55);
        find<QSpinBox>("jogSpeed")->blockSignals(false);
        link->master.closeLink();
        link->drive.image().StoreRegValue(77, 999);
        w->UpdateScopePanel();
        QCOMPARE(find<QSpinBox>("jogSpeed")->value(), 55);
    }

    void ioChangeKeepsOtherBits() {
        QCOMPARE(sim->command("set 60 0x00E3"), QString("ok"));
        w->UpdateScopePanel();
        enter(find<QSpinBox>("in1Function"), 5);
        QCOMPARE(sim->get(60), 0x00E5);
        QCOMPARE(link->drive.image().RegValue()[60], 0x00E5);
        QCOMPARE(find<QLineEdit>("in1Word")->text(), "229");
        find<QComboBox>("in1Polarity")->setCurrentIndex(0);
        emit find<QComboBox>("in1Polarity")->activated(0);
        QCOMPARE(sim->get(60), 0x00C5);
    }

    void fieldWrites() {
        enter(find<QSpinBox>("ppPulse"), 70000);
        QCOMPARE(sim->get(73), 4464);
        QCOMPARE(sim->get(74), 1);
        enter(find<QSpinBox>("ppPulse"), -1);
        QCOMPARE(sim->get(73), 0xFFFF);
        QCOMPARE(sim->get(74), 0xFFFF);
        enter(find<QSpinBox>("jogSpeed"), 300);
        QCOMPARE(sim->get(77), 300);
        enter(find<QSpinBox>("ppAcc"), 65535);
        QCOMPARE(sim->get(70), 65535);
        button("clearPulseButton")->click();
        button("clear16Button")->click();
        QCOMPARE(link->writesTo(85), QList<int>{1});
        QCOMPARE(link->writesTo(16), QList<int>{1});
    }

    void jogRunsWhileHeld() {
        enter(find<QSpinBox>("jogSpeed"), 300);
        QPushButton* jog = button("jogButton1");
        QTest::mousePress(jog, Qt::LeftButton);
        QCOMPARE(link->writesTo(18), QList<int>{4});
        QCOMPARE(sim->get(1) & 1, 1);  // the drive reports it runs
        QTest::mouseRelease(jog, Qt::LeftButton);
        QCOMPARE(link->writesTo(18), (QList<int>{4, 6}));
        QCOMPARE(sim->get(1) & 1, 0);
        QTest::mouseClick(button("jogButton2"), Qt::LeftButton);
        QCOMPARE(link->writesTo(18), (QList<int>{4, 6, 3, 6}));
        QCOMPARE(link->drive.bus().BusBusy(), 0);
    }

    void positioningPressSendsOne() {
        QTest::mousePress(button("moveButton1"), Qt::LeftButton);
        QCOMPARE(link->writesTo(18), QList<int>{2});
        QTest::mouseRelease(button("moveButton1"), Qt::LeftButton);
        QCOMPARE(link->writesTo(18), QList<int>{2});
        QTest::mouseClick(button("moveButton2"), Qt::LeftButton);
        QCOMPARE(link->writesTo(18), (QList<int>{2, 1}));
        QCOMPARE(link->drive.bus().BusBusy(), 0);
    }

    void keyboardActivationSendsOnlyTheRelease() {
        for (const char* name : {"jogButton1", "jogButton2"}) {
            QPushButton* jog = button(name);
            jog->setFocus();
            QTest::keyPress(jog, Qt::Key_Space);
            QTest::keyRelease(jog, Qt::Key_Space);
        }
        QCOMPARE(link->writesTo(18), (QList<int>{6, 6}));
        button("moveButton1")->setFocus();
        QTest::keyClick(button("moveButton1"), Qt::Key_Space);
        QCOMPARE(link->writesTo(18), (QList<int>{6, 6}));
    }

    void releasedOutsideStillStops() {
        enter(find<QSpinBox>("jogSpeed"), 300);
        QPushButton* jog = button("jogButton2");
        QTest::mousePress(jog, Qt::LeftButton);
        QCOMPARE(sim->get(1) & 1, 1);
        QTest::mouseRelease(jog, Qt::LeftButton, {}, QPoint(jog->width() + 40, jog->height() / 2));
        QCOMPARE(link->writesTo(18), (QList<int>{3, 6}));
        QCOMPARE(sim->get(1) & 1, 0);
    }

    void linkClosedSendsNothing() {
        link->master.closeLink();
        link->console.lines.clear();
        QTest::mouseClick(button("jogButton1"), Qt::LeftButton);
        QTest::mouseClick(button("moveButton2"), Qt::LeftButton);
        enter(find<QSpinBox>("jogSpeed"), 42);
        enter(find<QSpinBox>("ppPulse"), 42);
        enter(find<QSpinBox>("in2Function"), 7);
        button("clearPulseButton")->click();
        QVERIFY(link->console.lines.empty());
    }

    void busHeldGivesUp() {
        link->drive.bus().TakeBus();
        QTest::mousePress(button("jogButton1"), Qt::LeftButton);
        QCOMPARE(link->console.newest(), std::string("总线忙，等待超时"));
        QCOMPARE(link->writesTo(18), QList<int>{});
        QCOMPARE(link->drive.bus().BusBusy(), 1);
        link->drive.bus().ReleaseBus();
        QTest::mouseRelease(button("jogButton1"), Qt::LeftButton);
        QCOMPARE(link->writesTo(18), QList<int>{6});
    }

    void closeHides() {
        button("closeButton")->click();
        QVERIFY(!w->isVisible());
        w->show();
        w->close();
        QVERIFY(!w->isVisible());
    }
};

QTEST_MAIN(MotionWindowTest)
#include "test_motion_window.moc"
