// The programming run: the worker's steps with their lines and pauses.

#include "updater/bsl/ProgrammingRun.h"

#include <filesystem>
#include <vector>

namespace dravolt::bsl {

namespace {
constexpr double kStepPause = 0.2;
constexpr double kOpenPause = 0.1;
constexpr double kBootPause = 0.5;          // after the boot request, before the port closes
constexpr double kLoaderFailPause = 0.5;
constexpr double kBootloadPause = 0.1;
constexpr double kDriveTimeout = 0.3;       // seconds, at the drive's baud rate
constexpr double kBootstrapTimeout = 1.0;   // seconds, at the bootstrap baud rate
}  // namespace

std::string defaultLoaderPath() {
    return (std::filesystem::path("XMC1300") / "XMC1x_ASCLoader.hex").string();
}

ProgrammingRun::ProgrammingRun(RunSettings settings, PortOpener opener, Console& console, Delay& delay,
                               RunObserver& observer)
    : settings_(std::move(settings)),
      opener_(std::move(opener)),
      console_(console),
      delay_(delay),
      observer_(observer) {}

ProgrammingRun::~ProgrammingRun() { closePort(); }

void ProgrammingRun::closePort() { port_.reset(); }

LoaderLink ProgrammingRun::link() {
    return LoaderLink{*port_, console_, delay_, &observer_, standardOutput};
}

int ProgrammingRun::fail(const std::string& line, double pause, bool close) {
    console_.line(line);
    failureLine_ = line;
    if (pause > 0)
        delay_.pause(pause);
    if (close)
        closePort();
    return kStepFinished;
}

int ProgrammingRun::step() {
    switch (step_) {
    case kStepOpen: step_ = stepOpen(); break;
    case kStepEnterBootstrap: step_ = stepEnterBootstrap(); break;
    case kStepHandshake: step_ = stepHandshake(); break;
    case kStepLength: step_ = stepLength(); break;
    case kStepLoader: step_ = stepLoader(); break;
    case kStepProgram: step_ = stepProgram(); break;
    default:
        observer_.finished();
        delay_.pause(kStepPause);
        step_ = kStepFinished;
        break;
    }
    return step_;
}

bool ProgrammingRun::runToFinish(const std::atomic<bool>& runFlag) {
    while (runFlag.load() && step_ != kStepFinished)
        step();
    if (step_ != kStepFinished)
        closePort();
    return succeeded_;
}

int ProgrammingRun::stepOpen() {
    console_.line("初始化中...");
    delay_.pause(kOpenPause);

    // Nothing goes to the drive for a file or key that would fail later.
    if (settings_.kind == FirmwareKind::Ehex) {
        EhexKey key;
        std::string keyError;
        if (!loadEhexKey(settings_.keyFile, key, keyError))
            return fail(keyError, kStepPause, false);
        key_ = key;
    }
    uint32_t records = 0;
    lastCode_ = checkFirmwareFile(settings_.firmwarePath, settings_.kind, key_ ? &*key_ : nullptr, records);
    if (lastCode_ != kNoError) {
        console_.line(fileCheckLine(settings_.kind));
        return fail(error_message(lastCode_), kStepPause, false);
    }

    port_ = opener_(settings_.driveBaud, portError_);
    if (!port_)
        return fail("ERROR: COM Port initialization failed!", kStepPause, false);
    port_->setTimeout(kDriveTimeout);
    port_->flushInput();
    port_->flushOutput();
    return kStepEnterBootstrap;
}

int ProgrammingRun::stepEnterBootstrap() {
    LoaderLink l = link();
    if (PingToDrv(l) != kNoError)
        return fail("未知型号的驱动器!", kStepPause, true);
    console_.line("驱动器连接成功!");
    delay_.pause(kStepPause);
    ResetBMI(l);
    delay_.pause(kBootPause);
    closePort();
    delay_.pause(kStepPause);
    port_ = opener_(settings_.bootBaud, portError_);
    if (!port_)
        return fail("新波特率设置失败！", kStepPause, false);
    port_->setTimeout(kBootstrapTimeout);
    return kStepHandshake;
}

int ProgrammingRun::stepHandshake() {
    LoaderLink l = link();
    if (init_ASC_BSL(l) != kNoError)
        return fail("ERROR: ASC BSL initialization failed!", kStepPause, true);
    console_.line("ASC BSL initialization OK!");
    delay_.pause(kStepPause);
    return kStepLength;
}

int ProgrammingRun::stepLength() {
    LoaderLink l = link();
    if (send_4_length(l, kLoaderLength) != kNoError)
        return fail("ERROR: Send application length failed!", kStepPause, true);
    console_.line("Send application length OK!");
    delay_.pause(kStepPause);
    return kStepLoader;
}

int ProgrammingRun::stepLoader() {
    std::vector<uint8_t> image(kLoaderLength);
    uint32_t base = 0;
    uint32_t length = 0;
    if (make_flash_image(settings_.loaderPath, image.data(), kLoaderLength, base, length) != kNoError)
        return fail("ERROR: Opening 'XMC1x_ASCLoader.hex' failed!", kStepPause, true);
    console_.line("Sending XMC1x_ASCLoader...");
    delay_.pause(kStepPause);
    LoaderLink l = link();
    if (send_ASCloader(l, image.data(), kLoaderLength) != kNoError)
        return fail("ERROR: Installing ASCLoader failed  - quitting...", kLoaderFailPause, true);
    console_.line("Bootload success!");
    delay_.pause(kBootloadPause);
    return kStepProgram;
}

int ProgrammingRun::stepProgram() {
    observer_.programmingStarted();
    ++attempts_;
    LoaderLink l = link();
    lastCode_ = bl_download_pflash(l, settings_.firmwarePath, settings_.kind, key_ ? &*key_ : nullptr);
    if (lastCode_ == kProtectionError)
        return kStepProgram;  // the loader asks for the whole sequence again, erase included
    if (lastCode_ != kNoError)
        return fail(error_message(lastCode_), 0, true);
    bl_send_header(l, kModeClose, kCloseAddress, 0);
    succeeded_ = true;
    observer_.runSucceeded();
    closePort();
    return kStepFinished;
}

}  // namespace dravolt::bsl
