// The configurator under Wine against dravolt-sim through a COM port: connect,
// read all parameters, the status poll, a parameter file saved.

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/MainWindow.h"
#include "core/params/ParamFile.h"
#include "tests/params/ScriptedFileDialog.h"
#include "tests/support/ConsoleTexts.h"
#include "tests/wine/WineSim.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <vector>

using namespace dravolt;

class WineConfigurator : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<Configurator> app;
    ScriptedFileDialog dialogs;
    ParaPanel* para = nullptr;

private slots:
    // Connects as a user does: the port number in the communication setup, then "connect".
    void initTestCase() {
        const int port = wineSimPortNumber();
        QVERIFY2(port > 0, "DRAVOLT_WINE_COM names no COM port (scripts/test, stage windows-gui, sets it)");
        QVERIFY(dir.isValid());
        Configurator::Options options;
        options.workDir = dir.path();
        options.messagePopup = [](const QString& title, const QString& text) {
            QFAIL(qPrintable(title + ": " + text));
        };
        app = std::make_unique<Configurator>(options);
        QVERIFY(app->start());
        para = app->window<ParaPanel>();
        QVERIFY(para);
        para->setFileDialog(&dialogs);

        app->window<CommSetupWindow>()->setPortNumber(port);
        QTest::mouseClick(app->window<CommSetupWindow>()->ui.connect, Qt::LeftButton);
        QCOMPARE(app->master().ComIsOpen(), 1);
        QVERIFY(app->window<CommSetupWindow>()->connectedShown());
        const QStringList console = consoleTexts(app->mainWindow()->ui.console);
        QVERIFY2(!console.isEmpty() && console.first() == "ModBus/RTU Acitve", qPrintable(console.join('\n')));
        // The connect reads the drive for the motion test, which shows its firmware version.
        QCOMPARE(app->mainWindow()->ui.firmwareVersion->text(),
                 QString::number(app->link().image().RegValue()[94] * 0.01));
    }

    void cleanupTestCase() {
        if (app && app->master().ComIsOpen())
            QTest::mouseClick(app->window<CommSetupWindow>()->ui.connect, Qt::LeftButton);
        app.reset();
    }

    // "Parameters setup" reads them all: every row, each writable one at the
    // value the register map starts with (as the simulator does).
    void readAllParameters() {
        QTest::mouseClick(app->mainWindow()->ui.ParaButton, Qt::LeftButton);
        QVERIFY(para->isVisible());
        QTableWidget* table = para->table();
        QCOMPARE(table->rowCount(), 93);
        const auto& image = app->link().image().RegValue();
        for (int row = 0; row < table->rowCount(); ++row) {
            const int reg = table->item(row, 0)->data(Qt::DisplayRole).toInt();
            const ParamDef& def = app->paramTable()[std::size_t(reg)];
            const uint16_t value = app->paramTable().value(std::size_t(reg));
            QCOMPARE(value, image[reg]);
            const uint16_t atStart = ParamMap()[std::size_t(reg)].startValue;
            if (def.access == ACCESS_RW)
                QVERIFY2(value == atStart,
                         qPrintable(QString("register %1: %2, at start %3").arg(reg).arg(value).arg(atStart)));
        }
    }

    // The drive-information window's poll runs on its timer and shows the drive.
    void statusPoll() {
        QVERIFY(app->drvInfoTimer()->isActive());
        auto* busVoltage = app->window(WindowId::DrvInfo)->findChild<QLineEdit*>("busVoltage");
        QVERIFY(busVoltage);
        busVoltage->clear();
        QSignalSpy ticks(app->drvInfoTimer(), &QTimer::timeout);
        QVERIFY(ticks.wait(kHangGuardMs));
        QTRY_VERIFY_WITH_TIMEOUT(!busVoltage->text().isEmpty(), kHangGuardMs);
        // The simulator runs without noise: 24 V.
        QCOMPARE(busVoltage->text(), QString("24.00"));
    }

    // "Save to disk" writes the image just read, whole.
    void saveParameterFile() {
        const QString file = dir.filePath("wine.vdcfg");
        dialogs.answers = {file};
        QTest::mouseClick(para->findChild<QPushButton*>("ParaSaveToDisk"), Qt::LeftButton);
        QFile saved(file);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = saved.readAll();
        const std::vector<uint8_t> expected = EncodeParamFile(app->link().image().RegValue().data());
        QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
        std::vector<uint16_t> words(kParamCount, 0xFFFF);
        QCOMPARE(DecodeParamFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), words.data()),
                 std::size_t(kParamCount));
        for (int reg = 0; reg < int(kParamCount); ++reg)
            QCOMPARE(words[std::size_t(reg)], app->link().image().RegValue()[reg]);
        QCOMPARE(dialogs.asked, QStringList{"save: Save parameters to disk"});
    }
};

QTEST_MAIN(WineConfigurator)
#include "test_wine_configurator.moc"
