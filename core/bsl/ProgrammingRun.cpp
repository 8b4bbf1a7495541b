// The programming run: the worker's steps with their lines and pauses.

#include "core/bsl/ProgrammingRun.h"
#include "core/text/Catalogue.h"

#include "platform/Utf8Path.h"

#include <filesystem>
#include <vector>

namespace dravolt::bsl {

namespace {
constexpr double kStepPause = 0.2;
constexpr double kOpenPause = 0.1;
constexpr double kBootPause = 0.5;  // after the boot request, before the port closes
constexpr double kLoaderFailPause = 0.5;
constexpr double kBootloadPause = 0.1;
constexpr double kDriveTimeout = 0.3;      // seconds, at the drive's baud rate
constexpr double kBootstrapTimeout = 1.0;  // seconds, at the bootstrap baud rate

// Why `port` cannot carry a run at the drive's and the bootstrap baud rate;
// empty when it can. A run on a line at another rate than asked sends the
// drive into its loader and then speaks garbage to it: it would be stranded.
std::string lineRefusal(const SerialPort& port, int driveBaud, int bootBaud) {
    switch (port.lineControl()) {
    case LineControl::Set: return {};
    case LineControl::Refused: return port.notice() + " Not flashing at a baud rate the line may not have.";
    case LineControl::ServerFixed:
        if (driveBaud == bootBaud)
            return {};
        return "The serial server keeps its own baud rate, so the bootstrap rate (" + std::to_string(bootBaud) +
               ") cannot be set: flash through rfc2217:HOST:PORT, or at a bootstrap rate equal to the drive's (" +
               std::to_string(driveBaud) + ").";
    }
    return {};
}

class DroppedLines final : public Console {
public:
    void line(const std::string&) override {}
};
}  // namespace

PortOpener portOpenerFor(PortChoice port, bool adapterEcho) {
    return [port = std::move(port), adapterEcho](int baud, std::string& errorText) {
        SerialSettings settings;
        settings.baud = baud;
        settings.parity = ParityNone;
        settings.dataBits = 8;
        settings.stopBits = 1;
        settings.adapterEcho = adapterEcho;
        return openPort(port, settings, errorText);
    };
}

const char* runStageName(RunStage stage) {
    switch (stage) {
    case RunStage::Open: return "checks and port";
    case RunStage::BootRequest: return "boot request";
    case RunStage::Handshake: return "handshake";
    case RunStage::LoaderLength: return "loader length";
    case RunStage::Loader: return "loader";
    case RunStage::Programming: return "erase and programming";
    case RunStage::Closing: return "closing command";
    case RunStage::Done: return "done";
    }
    return "";
}

namespace {
// A file the run cannot read, named by its full path, why, and the face's
// word on what to do.
std::string unreadableLine(const std::string& what, const std::string& path, const std::string& hint) {
    std::error_code error;
    const std::filesystem::path file = pathFromUtf8(path);
    const std::filesystem::path full = std::filesystem::absolute(file, error);
    const std::string shown = error ? path : utf8FromPath(full.lexically_normal());
    const char* why = path.empty()                                 ? "no file named"
                      : std::filesystem::is_directory(file, error) ? "it is a folder, not a file"
                      : !std::filesystem::exists(file, error)      ? "there is no such file"
                                                                   : "the file cannot be read";
    return "cannot open " + what + " '" + shown + "': " + why + (hint.empty() ? "" : "; " + hint);
}
}  // namespace

std::string defaultLoaderPath() { return (std::filesystem::path("XMC1300") / "XMC1x_ASCLoader.hex").string(); }

ProgrammingRun::ProgrammingRun(RunSettings settings, PortOpener opener, Console& console, Delay& delay,
                               RunObserver& observer)
    : settings_(std::move(settings)),
      opener_(std::move(opener)),
      console_(console),
      delay_(delay),
      observer_(observer) {}

ProgrammingRun::~ProgrammingRun() { closePort(); }

void ProgrammingRun::closePort() { port_.reset(); }

LoaderLink ProgrammingRun::link() { return LoaderLink{*port_, console_, delay_, &observer_, standardOutput}; }

void ProgrammingRun::sayStranded() {
    if (!inBootstrap_ || !strandedLine_.empty())
        return;
    strandedLine_ = std::string("Stopped at step \"") + runStageName(stage_) + "\": " + settings_.strandedHint;
    console_.line(strandedLine_);
}

RunStep ProgrammingRun::fail(const std::string& line, double pause, bool close) {
    console_.line(line);
    failureLine_ = line;
    sayStranded();
    if (pause > 0)
        delay_.pause(pause);
    if (close)
        closePort();
    return RunStep::Finished;
}

// The port's own reason, when it gives one, follows as a second line.
RunStep ProgrammingRun::failToOpen(const std::string& line) {
    portFailed_ = true;
    if (portError_.empty())
        return fail(line, kStepPause, false);
    console_.line(line);
    return fail(portError_, kStepPause, false);
}

std::unique_ptr<SerialPort> ProgrammingRun::openLine(int baud) {
    std::unique_ptr<SerialPort> port = opener_(baud, portError_);
    if (port)
        portError_ = lineRefusal(*port, settings_.driveBaud, settings_.bootBaud);
    if (!portError_.empty())
        port.reset();
    return port;
}

std::unique_ptr<SerialPort> ProgrammingRun::openCheckingBootRate() {
    const int bootBaud = settings_.bootBaud;
    const int driveBaud = settings_.driveBaud;
    if (bootBaud == driveBaud)
        return openLine(bootBaud);
    // The bootstrap rate is put on the line, and read back, before the drive
    // hears anything: a rate the port or its server cannot take, found after
    // the boot request, would leave the drive in its loader out of reach.
    std::unique_ptr<SerialPort> trial = openLine(bootBaud);
    if (trial && settings_.recover)
        return trial;
    if (!trial) {
        const std::string refusal = portError_;
        // When the port does not open at the drive's rate either, the port
        // is what fails, and its own text says so.
        if (openLine(driveBaud))
            portError_ = refusal + " The bootstrap baud rate " + std::to_string(bootBaud) +
                         " cannot be set on this port; nothing was sent to the drive. Choose a bootstrap baud rate "
                         "the port takes.";
        return nullptr;
    }
    trial.reset();
    return openLine(driveBaud);
}

RunStep ProgrammingRun::step() {
    switch (step_) {
    case RunStep::Open: step_ = stepOpen(); break;
    case RunStep::EnterBootstrap: step_ = stepEnterBootstrap(); break;
    case RunStep::Handshake: step_ = stepHandshake(); break;
    case RunStep::Length: step_ = stepLength(); break;
    case RunStep::Loader: step_ = stepLoader(); break;
    case RunStep::Program: step_ = stepProgram(); break;
    default:
        observer_.finished();
        delay_.pause(kStepPause);
        step_ = RunStep::Finished;
        break;
    }
    return step_;
}

bool ProgrammingRun::runToFinish(const std::atomic<bool>& runFlag) {
    while (runFlag.load() && step_ != RunStep::Finished)
        step();
    stop();
    return succeeded_;
}

void ProgrammingRun::stop() {
    closePort();
    if (step_ != RunStep::Finished)
        sayStranded();
}

RunStep ProgrammingRun::stepOpen() {
    console_.line(text(TextId::Initialising));
    delay_.pause(kOpenPause);

    // Nothing goes to the drive for a file or key that would fail later.
    if (settings_.kind == FirmwareKind::Ehex) {
        EhexKey key;
        std::string keyError;
        if (!loadEhexKey(settings_.keyFile, key, keyError))
            return fail(keyError, kStepPause, false);
        key_ = key;
    }
    // Read once: the check, the plan, the programming and the run's record of
    // what it programmed all use these bytes.
    if (!readFileBytes(settings_.firmwarePath, firmwareBytes_)) {
        lastCode_ = LoaderResult::InvalidHexfile;
        fileFailure_ = unreadableLine("the firmware file", settings_.firmwarePath, settings_.firmwareHint);
        console_.line(fileCheckLine(settings_.kind));
        console_.line(fileFailure_);
        return fail(error_message(lastCode_), kStepPause, false);
    }
    const FirmwareCheck check = planFirmware(firmwareBytes_, settings_.kind, key_ ? &*key_ : nullptr, plan_);
    if (!check.ok()) {
        lastCode_ = LoaderResult::InvalidHexfile;
        console_.line(fileCheckLine(settings_.kind));
        console_.line(fileProblemLine(check, settings_.kind));
        return fail(error_message(lastCode_), kStepPause, false);
    }
    // The loader too, like the firmware: a drive sent into its bootstrap
    // loader for a loader that cannot be sent would be stranded there, and a
    // damaged loader would run in the chip's RAM.
    std::string loaderBytes;
    if (!readFileBytes(settings_.loaderPath, loaderBytes)) {
        console_.line("ERROR: Opening 'XMC1x_ASCLoader.hex' failed!");
        fileFailure_ = unreadableLine("the loader file", settings_.loaderPath, settings_.loaderHint);
        return fail(fileFailure_, kStepPause, false);
    }
    uint32_t base = 0;
    const FirmwareCheck loader = imageLoader(loaderBytes, loaderImage_, base);
    if (!loader.ok()) {
        console_.line("ERROR: Opening 'XMC1x_ASCLoader.hex' failed!");
        return fail(fileProblemLine(loader, FirmwareKind::Hex), kStepPause, false);
    }

    const bool recover = settings_.recover;
    port_ = openCheckingBootRate();
    if (!port_)
        return failToOpen(text(TextId::ComPortInitFailed));
    port_->setTimeout(recover ? kBootstrapTimeout : kDriveTimeout);
    port_->flushInput();
    port_->flushOutput();
    inBootstrap_ = recover;
    stage_ = recover ? RunStage::Handshake : RunStage::BootRequest;
    return recover ? RunStep::Handshake : RunStep::EnterBootstrap;
}

RunStep ProgrammingRun::stepEnterBootstrap() {
    // The probe and the boot request are Modbus transactions. Their traffic
    // log is no part of the run's lines; what explains a failure is.
    DroppedLines traffic;
    ModbusMaster master(traffic);
    master.setNoticeConsole(&console_);
    master.setEchoHint(settings_.echoHint);
    master.openLink(std::move(port_), 0);
    if (PingToDrv(master, delay_) != LoaderResult::NoError) {
        if (settings_.recoverHint.empty())
            return fail(text(TextId::UnknownDrive), kStepPause, true);
        console_.line(text(TextId::UnknownDrive));
        return fail(settings_.recoverHint, kStepPause, true);
    }
    console_.line(text(TextId::DriveConnected));
    delay_.pause(kStepPause);
    // A wrong answer is said, and the run goes on: it may have come from a
    // drive on its way into its loader, which the handshake then meets.
    const ModbusResult boot = ResetBMI(master);
    if (boot != ModbusResult::MB_SUCCESS)
        console_.line(ModbusErrorString(boot));
    inBootstrap_ = true;
    delay_.pause(kBootPause);
    master.closeLink();
    delay_.pause(kStepPause);
    port_ = openLine(settings_.bootBaud);
    if (!port_)
        return failToOpen(text(TextId::NewBaudFailed));
    port_->setTimeout(kBootstrapTimeout);
    stage_ = RunStage::Handshake;
    return RunStep::Handshake;
}

RunStep ProgrammingRun::stepHandshake() {
    LoaderLink l = link();
    if (init_ASC_BSL(l) != LoaderResult::NoError)
        return fail("ERROR: ASC BSL initialization failed!", kStepPause, true);
    console_.line(text(TextId::BslInitOk));
    delay_.pause(kStepPause);
    stage_ = RunStage::LoaderLength;
    return RunStep::Length;
}

RunStep ProgrammingRun::stepLength() {
    LoaderLink l = link();
    if (send_4_length(l, kLoaderLength) != LoaderResult::NoError)
        return fail("ERROR: Send application length failed!", kStepPause, true);
    console_.line(text(TextId::SendLengthOk));
    delay_.pause(kStepPause);
    stage_ = RunStage::Loader;
    return RunStep::Loader;
}

RunStep ProgrammingRun::stepLoader() {
    // The image was built before the port was opened.
    console_.line(text(TextId::SendingLoader));
    delay_.pause(kStepPause);
    LoaderLink l = link();
    if (send_ASCloader(l, loaderImage_.data(), kLoaderLength) != LoaderResult::NoError)
        return fail("ERROR: Installing ASCLoader failed  - quitting...", kLoaderFailPause, true);
    console_.line(text(TextId::BootloadSuccess));
    delay_.pause(kBootloadPause);
    stage_ = RunStage::Programming;
    return RunStep::Program;
}

RunStep ProgrammingRun::stepProgram() {
    observer_.programmingStarted();
    ++attempts_;
    LoaderLink l = link();
    lastCode_ = bl_download_pflash(l, plan_);
    if (lastCode_ == LoaderResult::ProtectionError) {
        // The loader asks for the whole sequence again, erase included.
        if (settings_.protectionRetries < 0 || attempts_ <= settings_.protectionRetries)
            return RunStep::Program;
        return fail(std::string(error_message(lastCode_)) + ": given up after " +
                        std::to_string(settings_.protectionRetries) + " repeats",
                    0, true);
    }
    if (lastCode_ != LoaderResult::NoError)
        return fail(error_message(lastCode_), 0, true);
    // Until the closing command is out, the drive stays in its loader.
    stage_ = RunStage::Closing;
    lastCode_ = bl_send_header(l, kModeClose, kCloseAddress, 0);
    if (lastCode_ != LoaderResult::NoError)
        return fail(error_message(lastCode_), 0, true);
    stage_ = RunStage::Done;
    inBootstrap_ = false;
    succeeded_ = true;
    observer_.runSucceeded();
    closePort();
    return RunStep::Finished;
}

}  // namespace dravolt::bsl
