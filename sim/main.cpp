// dravolt-sim: a simulated drive on a pty, for tests and the demo.

#include "sim/BootstrapCommands.h"
#include "sim/DriveModel.h"
#include "sim/ModbusSlave.h"
#include "sim/PtyLink.h"
#include "sim/SimControl.h"
#include "sim/TimedLine.h"
#include "platform/StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <unistd.h>

using namespace dravolt::sim;
using Clock = std::chrono::steady_clock;

namespace {
int signalPipe[2] = {-1, -1};
void onSignal(int) {
    char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void applySettings(const SimSettings& settings, DriveModel& drive, ModbusSlave& slave, BootstrapTarget& bootstrap) {
    slave.setAddress(settings.slave);
    slave.setGap(std::chrono::milliseconds(settings.gapMs));
    slave.setEcho(settings.echo);
    drive.setIdentity(settings.identity);
    if (settings.verbose) {
        slave.setTrace([](const std::string& line) { std::fprintf(stderr, "dravolt-sim: %s\n", line.c_str()); });
        bootstrap.setTrace([](const std::string& line) { std::fprintf(stderr, "dravolt-sim: %s\n", line.c_str()); });
    }
}

// The --COMMAND options, before the line opens. False after the first that
// fails (said on stderr).
bool runStartCommands(SimControl& control, const SimSettings& settings, Clock::time_point start) {
    for (const auto& command : settings.startCommands) {
        std::string reply = control.run(command, start);
        if (reply.rfind("error", 0) == 0) {
            std::fprintf(stderr, "dravolt-sim: --%s: %s\n", command[0].c_str(), reply.c_str());
            return false;
        }
    }
    return true;
}

// SIGTERM, SIGINT and SIGHUP end the main loop through signalPipe, so the
// link is hung up and the flash dump written on the way out.
bool catchSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    return true;
}

// Waits until a descriptor is ready or the earlier of the drive's and the
// timed line's next deadline. False on a poll error.
bool waitForWork(pollfd (&fds)[3], const ModbusSlave& slave, const TimedLine* wire) {
    auto next = slave.nextDeadline();
    if (auto onWire = wire ? wire->nextDeadline() : std::nullopt; onWire && (!next || *onWire < *next))
        next = onWire;
    // To the microsecond: a wait rounded to whole milliseconds would make
    // every byte on the timed line late by up to one.
    timespec wait{};
    if (next) {
        const auto left = std::max(std::chrono::ceil<std::chrono::nanoseconds>(*next - Clock::now()),
                                   std::chrono::nanoseconds(0));
        wait.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        wait.tv_nsec = static_cast<long>(left.count() % 1000000000);
    }
    return ::ppoll(fds, 3, next ? &wait : nullptr, nullptr) >= 0 || errno == EINTR;
}

// The host's bytes to the drive, through the timed line with --wire.
void takeHostBytes(PtyLink& link, ModbusSlave& slave, TimedLine* wire, int baud, Clock::time_point now) {
    uint8_t buffer[4096];
    int n = link.read(buffer, sizeof buffer);
    // At another baud rate than the drive's, the UART sees framing errors and
    // noise, never a request: the bytes are lost (the bootstrap loader measures
    // the host's rate at its handshake, so it follows any).
    if (n > 0 && baud != 0 && !slave.inBootstrap() && link.hostFormat().baud != baud)
        n = 0;
    if (n > 0 && wire)
        wire->fromHost(buffer, static_cast<std::size_t>(n), now, link.hostFormat());
    else if (n > 0)
        slave.receive(buffer, static_cast<std::size_t>(n), now);
}

// What arrived on the timed line to the drive, the drive's replies to the
// host, and a hang-up the drive asked for.
void passLineBytes(PtyLink& link, ModbusSlave& slave, TimedLine* wire) {
    if (wire) {
        Clock::time_point arrivedAt;
        if (auto in = wire->arrived(Clock::now(), arrivedAt); !in.empty())
            slave.receive(in.data(), in.size(), arrivedAt);
    }
    auto out = slave.takeOutput(Clock::now());
    if (wire) {
        if (!out.empty())
            wire->toHost(out, Clock::now(), link.hostFormat());
        out = wire->delivered(Clock::now());
    }
    if (!out.empty())
        link.write(out);
    if (slave.takeHangup())
        link.hangup();
    if (wire && !link.isOpen())
        wire->clear();  // the line is cut: nothing on it arrives any more
}

// Control lines from stdin; `pending` holds a line not yet complete. False
// once stdin has ended.
bool runControlLines(SimControl& control, std::string& pending) {
    char buffer[4096];
    ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (auto eol = pending.find('\n'); eol != std::string::npos; eol = pending.find('\n')) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (std::string reply = control.run(line, Clock::now()); !reply.empty())
            say(reply);
        if (control.quitRequested())
            break;
    }
    return true;
}

void writeFlashDump(const BootstrapTarget& bootstrap) {
    if (bootstrap.dumpPath().empty())
        return;
    std::string error;
    if (!bootstrap.writeDump(bootstrap.dumpPath(), error))
        std::fprintf(stderr, "dravolt-sim: %s\n", error.c_str());
}
}  // namespace

int main(int argc, char** argv) {
    dravolt::keepRunningWithoutOutput();
    const auto start = Clock::now();
    DriveModel drive(DriveModel::Identity{}, start);
    ModbusSlave slave(drive, 1);
    PtyLink link;
    SimControl control(drive, slave, link);

    // The chip's bootstrap loader and the ASC loader on a flash model.
    BootstrapTarget bootstrap;
    slave.setBootstrapHandler(&bootstrap);
    addBootstrapCommands(control, bootstrap);

    TimedLine timedLine;  // used with --wire only
    control.addCommand("early-requests", 0, "",
                       "print how many requests began less than 3.5 characters (1.75 ms above 19200 baud) after "
                       "the drive's last byte (--wire only; 0 without it)",
                       [&timedLine](const auto&, auto) -> std::string {
                           return std::to_string(timedLine.earlyRequests());
                       });

    SimSettings settings;
    std::string message;
    if (const auto parsed = control.parseOptions(argc, argv, settings, message);
        parsed != SimControl::StartParse::Run) {
        const bool answered = parsed == SimControl::StartParse::Answered;
        std::fputs((message + "\n").c_str(), answered ? stdout : stderr);
        return answered ? 0 : 2;
    }
    applySettings(settings, drive, slave, bootstrap);
    if (!runStartCommands(control, settings, start))
        return 2;

    if (!link.open(message) || (!settings.link.empty() && !link.makeLink(settings.link, message))) {
        std::fprintf(stderr, "dravolt-sim: %s\n", message.c_str());
        return 1;
    }
    if (!catchSignals())
        return 1;

    say("ready " + link.device());

    TimedLine* wire = settings.wire ? &timedLine : nullptr;  // --wire: bytes cost their time on the line
    // The waits for the line's deadlines end when asked, not up to the
    // kernel's default 50 us later: each byte would otherwise take longer
    // than its wire time.
    if (wire)
        ::prctl(PR_SET_TIMERSLACK, 1UL);

    bool stdinOpen = true;
    std::string pending;  // a control line not yet complete
    while (!control.quitRequested()) {
        pollfd fds[3] = {{signalPipe[0], POLLIN, 0}, {link.masterFd(), POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        if (!waitForWork(fds, slave, wire))
            break;
        if (fds[0].revents)
            break;  // asked to end
        if (fds[1].revents & POLLIN)
            takeHostBytes(link, slave, wire, settings.baud, Clock::now());
        passLineBytes(link, slave, wire);
        // Without stdin it keeps running: the demo starts us without a terminal.
        if (fds[2].revents)
            stdinOpen = runControlLines(control, pending);
    }
    link.hangup();
    writeFlashDump(bootstrap);
    return 0;
}
