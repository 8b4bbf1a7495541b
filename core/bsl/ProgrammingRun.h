#pragma once
// One programming run, step by step, as the updater's worker and the CLI
// perform it: open the port at the drive's baud rate, probe the drive and send
// it into its bootstrap loader, reopen at the bootstrap baud rate, handshake,
// announce and send the ASC loader, program the flash, send the closing
// command. Steps run in the order 0, 1, 2, 4, 3, 5 and end in 6 (finished);
// each writes its console line and makes its fixed pauses.
//
// Before the port is opened, everything that can be checked is: the EHEX key
// is read, the firmware file read once into memory and checked whole
// (records, the end record last, data present, no address twice, all inside
// the erased area, every byte where the pages put it) into its page plan, the
// loader file read and imaged by address, and the bootstrap baud rate put
// on the line and read back (a serial server's answer) before the port is
// opened at the drive's rate. A failure there ends the run without a byte
// sent. The programming sends that plan: a file changed on
// disk after the check changes nothing of the run.
//
// From the boot request on, the drive waits in its bootstrap loader until the
// closing command has gone out: every failure and every stop in that time
// says the step reached and the way back (RunSettings::strandedHint).
//
// A recovery run is for a drive that an earlier run left in its bootstrap
// loader: it opens the port at the bootstrap baud rate and starts with the
// handshake, skipping the probe and the boot request.
//
// Threads: everything runs on the caller's thread (the worker); the observer
// is called from it. The only input from another thread is the run flag,
// read before every step.

#include "platform/Console.h"
#include "platform/Delay.h"
#include "platform/serial/SerialPort.h"
#include "core/bsl/LoaderClient.h"
#include "core/link/PortChoice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dravolt::bsl {

// What the updater window does besides console lines; the defaults do nothing.
class RunObserver : public ProgressObserver {
public:
    void setPercent(double) override {}
    virtual void programmingStarted() {}  // step 5 begins: dim OK, show the progress indicator
    virtual void runSucceeded() {}        // after the closing command: success sound, counter
    virtual void finished() {}            // step 6: undim OK, hide the progress indicator
};

// Opens the port at a baud rate (no parity, 8 data bits, 1 stop bit); null
// with a one-line text on failure.
using PortOpener = std::function<std::unique_ptr<SerialPort>(int baud, std::string& errorText)>;

// The opener for a port the user named (see parsePortChoice), behind an
// EchoPort when the adapter echoes what it sends.
PortOpener portOpenerFor(PortChoice port, bool adapterEcho);

// The loader file relative to the working directory.
std::string defaultLoaderPath();

struct RunSettings {
    int driveBaud = kDefaultBaud;
    int bootBaud = kDefaultBaud;
    std::string firmwarePath;
    FirmwareKind kind = FirmwareKind::Hex;
    std::string loaderPath = defaultLoaderPath();
    std::string keyFile;   // EHEX key file (see FirmwareFile.h); read at the start of each run
    bool recover = false;  // the drive already waits in its bootstrap loader
    // The line after "未知型号的驱动器!": how this program's user recovers a
    // drive left in its bootstrap loader. Empty: no such line.
    std::string recoverHint;
    // The way back for a drive a run leaves in its bootstrap loader, said
    // after the step reached, e.g. "the drive waits in its bootstrap loader:
    // power it off and on, then run again with --recover".
    std::string strandedHint;
    // After a firmware or loader file that cannot be read, its full path and
    // why: what this program's user does next, e.g. "put the loader there, or
    // name it with --loader FILE". Empty: no such words.
    std::string firmwareHint;
    std::string loaderHint;
    // How this program's user changes the echo setting (ModbusMaster::setEchoHint).
    std::string echoHint;
    // How often "Protection error" may repeat the programming before the run
    // gives up; negative: without end (the window's user closes it).
    int protectionRetries = -1;
    bool adapterEcho = false;  // the adapter echoes what it sends (portOpenerFor)
};

enum class RunStep : int {
    Open = 0,
    EnterBootstrap = 1,
    Handshake = 2,
    Loader = 3,
    Length = 4,
    Program = 5,
    Finished = 6,
};

// How far a run got: the stage it was in when it ended (kStageDone after the
// closing command).
enum class RunStage : int { Open, BootRequest, Handshake, LoaderLength, Loader, Programming, Closing, Done };

// The stage's name for the user and the report, e.g. "erase and programming".
const char* runStageName(RunStage stage);

class ProgrammingRun {
public:
    ProgrammingRun(RunSettings settings, PortOpener opener, Console& console, Delay& delay, RunObserver& observer);
    ~ProgrammingRun();

    // Performs the current step and moves to the next one; returns the new
    // step. Step 6 calls the observer's finished() and pauses 0.2 s.
    RunStep step();

    // Steps while `runFlag` is set and the run is not finished, then stop().
    // Returns true when the run succeeded.
    bool runToFinish(const std::atomic<bool>& runFlag);

    // Ends the run where it is: closes the port and, for a run left before
    // its end with the drive in its bootstrap loader, writes the stranded line.
    void stop();

    RunStep currentStep() const { return step_; }
    RunStage stage() const { return stage_; }
    // "Stopped at step "STAGE": " and the stranded hint, once the run has
    // ended with the drive waiting in its bootstrap loader; empty otherwise.
    const std::string& strandedLine() const { return strandedLine_; }
    // The firmware file's bytes as read at the run's start: what was checked
    // and programmed. Empty before that, or when the file could not be read.
    const std::string& firmwareBytes() const { return firmwareBytes_; }
    bool succeeded() const { return succeeded_; }
    // The loader result code of the last programming attempt or file check (0 if none).
    LoaderResult lastCode() const { return lastCode_; }
    // The line that ended a failed run; empty while running or after success.
    const std::string& failureLine() const { return failureLine_; }
    // True when the run ended because the port could not be opened; the
    // port's own text says why.
    bool portFailed() const { return portFailed_; }
    // The line naming the firmware or loader file that could not be read
    // (its full path, why, the hint); empty when the files were read.
    const std::string& fileFailure() const { return fileFailure_; }
    const std::string& portError() const { return portError_; }
    // Attempts of step 5 so far (a protection error repeats it).
    int programmingAttempts() const { return attempts_; }

    // Where the word-read texts go (unused by the run itself).
    std::function<void(const std::string&)> standardOutput;

private:
    RunStep stepOpen();
    RunStep stepEnterBootstrap();
    RunStep stepHandshake();
    RunStep stepLength();
    RunStep stepLoader();
    RunStep stepProgram();
    RunStep fail(const std::string& line, double pause, bool close);
    void sayStranded();
    RunStep failToOpen(const std::string& line);
    LoaderLink link();
    // The port at `baud`, its line as the run needs it; null with
    // portError_ set when it does not open or the line refuses.
    std::unique_ptr<SerialPort> openLine(int baud);
    // The port at the rate the run starts with (the drive's, or the
    // bootstrap rate for a recovery), once the bootstrap rate has been
    // found to be one the line takes.
    std::unique_ptr<SerialPort> openCheckingBootRate();
    void closePort();

    RunSettings settings_;
    PortOpener opener_;
    Console& console_;
    Delay& delay_;
    RunObserver& observer_;
    std::unique_ptr<SerialPort> port_;
    std::optional<EhexKey> key_;
    std::string firmwareBytes_;
    PagePlan plan_;
    std::vector<uint8_t> loaderImage_;
    RunStep step_ = RunStep::Open;
    RunStage stage_ = RunStage::Open;
    bool inBootstrap_ = false;  // the drive waits in its bootstrap loader
    std::string strandedLine_;
    bool succeeded_ = false;
    LoaderResult lastCode_ = LoaderResult::NoError;
    int attempts_ = 0;
    std::string failureLine_;
    std::string portError_;
    bool portFailed_ = false;
    std::string fileFailure_;
};

}  // namespace dravolt::bsl
