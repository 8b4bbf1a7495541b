#include "configurator/shell/WindowTable.h"

#include "configurator/driveinfo/DriveInfoWindow.h"
#include "configurator/driveinfo/PlotWindow.h"
#include "configurator/motiontest/MotionTestWindow.h"
#include "configurator/motiontest/RegisterTestWindows.h"
#include "configurator/params/PaComPanel.h"
#include "configurator/params/ParaPanel.h"
#include "configurator/profile/ProfileWindow.h"
#include "configurator/shell/CommSetupWindow.h"
#include "configurator/shell/Configurator.h"
#include "configurator/shell/ObjectNames.h"

namespace dravolt {

namespace {

QWidget* makeComSetup(Configurator& shell, QWidget* parent) {
    auto* com = new CommSetupWindow(shell.master(), shell.console(), parent);
    QObject::connect(com, &CommSetupWindow::settingChanged, &shell, &Configurator::storeComSetting);
    QObject::connect(com, &CommSetupWindow::textSettingChanged, &shell, &Configurator::storeComText);
    QObject::connect(com, &CommSetupWindow::driveFound, &shell, &Configurator::setSlaveAddressField);
    // Every request of the windows goes to the slave the main window's field
    // names when it is sent (the register tests send their own).
    shell.link().askSlaveOf([&shell] { return shell.slaveAddressField(); });
    QObject::connect(com, &CommSetupWindow::clearConsoleRequested, &shell, &Configurator::ClearCONSOLE);
    // A successful connect refreshes the motion test and shows it.
    QObject::connect(com, &CommSetupWindow::linkOpened, &shell, [&shell] { shell.openWindow(WindowId::MotionTest); });
    // An adapter pulled out: said once, here; the link is closed, so the poll
    // and the other requesters stay quiet and the drive commands are dimmed
    // until Connect opens the port again.
    shell.master().onLinkLost = [&shell, com] {
        if (com->openedPortKind() != NetworkKind::None)
            shell.console().line(
                "The connection to the serial server is lost: the link is closed. Connect again "
                "once the server is back.");
        else
            shell.console().line(
                "The serial port is gone (adapter unplugged?): the link is closed. Connect again once it is back.");
        com->setConnected(false);
    };
    return com;
}

QWidget* makeRegWrite(Configurator& shell, QWidget* parent) { return new RegWriteTestWindow(shell.link(), parent); }

QWidget* makeRegRead(Configurator& shell, QWidget* parent) { return new RegReadTestWindow(shell.link(), parent); }

// The motion-profile calculator (initProfilePanel).
QWidget* makeProfile(Configurator&, QWidget* parent) { return new ProfileWindow(parent); }

// The parameter window (InitParaPanel), which also makes the comparison window.
QWidget* makePara(Configurator& shell, QWidget* parent) { return new ParaPanel(shell.paramTransfer(), parent); }

void refreshPara(Configurator& shell, QWidget*) { shell.paramTransfer().RefreshParaPanel(); }

// Made by the parameter window, under it.
QWidget* takePaCom(Configurator& shell, QWidget*) { return shell.window<ParaPanel>()->paComPanel(); }

// Drive information, polled by its own timer.
QWidget* makeDrvInfo(Configurator& shell, QWidget* parent) {
    auto* info = new DriveInfoWindow(shell.link(), parent);
    info->setPollInterval(shell.drvInfoIntervalMs());
    QObject::connect(info, &DriveInfoWindow::pollFailed, &shell, &Configurator::sayPollPaused);
    return info;
}

void startDrvInfoPoll(Configurator&, QWidget* window) { static_cast<DriveInfoWindow*>(window)->startPolling(); }

// The motion test (initTestPanel). Its refresh reads all parameters through
// the parameter transfers' ReadAllPara.
QWidget* makeMotionTest(Configurator& shell, QWidget* parent) {
    auto* motion = new MotionTestWindow(
        shell.link(), [&shell] { return shell.readAllParameters(); }, parent);
    QObject::connect(motion, &MotionTestWindow::firmwareVersionChanged, &shell, &Configurator::setFirmwareVersion);
    return motion;
}

void refreshMotionTest(Configurator&, QWidget* window) { static_cast<MotionTestWindow*>(window)->UpdateScopePanel(); }

// The plot, fed by the drive-information poll.
QWidget* makePlot(Configurator& shell, QWidget* parent) {
    auto* plot = new PlotWindow(parent);
    auto* info = shell.window<DriveInfoWindow>();
    QObject::connect(info, &DriveInfoWindow::statusRead, plot, &PlotWindow::addStatus);
    QObject::connect(info, &DriveInfoWindow::plotRequested, &shell, [&shell] { shell.openWindow(WindowId::Plot); });
    return plot;
}

using Ui::MainWindow;
constexpr Placement kInside = Placement::InMainWindow;
constexpr Placement kFloating = Placement::Floating;

// clang-format off
constexpr std::array<WindowRow, kWindowCount> kWindows{{
    // id                   object name               placement  make            before show        button                        tool tip               menu command                      relabelled
    {WindowId::ComSetup,   names::kComSetupPanel,   kFloating, makeComSetup,   nullptr,           &MainWindow::ComSetupButton,  QT_TRANSLATE_NOOP("WindowTable", "Communication setup"), nullptr,                          true},
    {WindowId::RegWrite,   names::kRegWritePanel,   kFloating, makeRegWrite,   nullptr,           &MainWindow::RegWriteButton,  nullptr,               nullptr,                          false},
    {WindowId::RegRead,    names::kRegReadPanel,    kFloating, makeRegRead,    nullptr,           &MainWindow::RegReadButton,   nullptr,               nullptr,                          false},
    {WindowId::Profile,    names::kProfilePanel,    kFloating, makeProfile,    nullptr,           &MainWindow::ProfileButton,   QT_TRANSLATE_NOOP("WindowTable", "Motion profile calc"), &MainWindow::actionMotionProfile, true},
    {WindowId::Para,       names::kParaPanel,       kFloating, makePara,       refreshPara,       &MainWindow::ParaButton,      QT_TRANSLATE_NOOP("WindowTable", "Parameters setup"),    nullptr,                          true},
    {WindowId::PaCom,      names::kPaComPanel,      kFloating, takePaCom,      nullptr,           nullptr,                      nullptr,               nullptr,                          false},
    {WindowId::DrvInfo,    names::kDrvInfoPanel,    kInside,   makeDrvInfo,    startDrvInfoPoll,  &MainWindow::StatusButton,    QT_TRANSLATE_NOOP("WindowTable", "Status"),              nullptr,                          true},
    {WindowId::MotionTest, names::kMotionTestPanel, kInside,   makeMotionTest, refreshMotionTest, &MainWindow::MotionButton,    QT_TRANSLATE_NOOP("WindowTable", "Motion test"),         nullptr,                          true},
    {WindowId::Plot,       names::kPlotPanel,       kFloating, makePlot,       nullptr,           nullptr,                      nullptr,               &MainWindow::actionPlot,          true},
}};
// clang-format on

constexpr bool rowsInIdOrder() {
    for (std::size_t i = 0; i < kWindows.size(); ++i) {
        if (static_cast<std::size_t>(kWindows[i].id) != i)
            return false;
    }
    return true;
}
static_assert(rowsInIdOrder(), "row i of the window table describes WindowId i");

}  // namespace

const std::array<WindowRow, kWindowCount>& windowTable() { return kWindows; }

}  // namespace dravolt
