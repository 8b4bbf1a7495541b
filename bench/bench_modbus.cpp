// Our Modbus master against libmodbus's, on the same pty slave that answers
// at once: 1000 reads of 100 registers and 1000 single writes each, each
// request after the 3.5-character silence (at 38400 baud) that separates
// Modbus RTU frames, which ours keeps by itself and libmodbus is given here.
// Prints the time per transaction and the ratio ours/libmodbus (below 1:
// ours is faster).
//
// Given the simulator and the loader (bench_modbus DRAVOLT_SIM LOADER.hex),
// also the cost of a serial server: a read of 100 registers on the
// simulator's timed line through Debian's ser2net on loopback (RFC 2217 and
// raw TCP) over the same read on its pty, and a programming run of a 30 KB
// image through RFC 2217 over its floor (its pauses and its bytes' wire time).

#include "bench/BenchSer2net.h"
#include "bench/BenchSimulator.h"
#include "bench/FlashFloor.h"
#include "core/link/PortChoice.h"
#include "core/modbus/Modbus.h"
#include "platform/serial/LineClock.h"

#include <modbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dravolt;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int kTransactions = 1000;
constexpr int kReadCount = 100;
// The machine is shared: the two masters take turns in chunks, so that a
// burst of load falls on both alike.
constexpr int kChunk = 20;

// A slave on the master side of a pty: answers each 8-byte request at once,
// reads with 100 registers (register i = i), writes with the echo.
class Responder {
public:
    Responder() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[PATH_MAX];
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0)
            return;
        device = name;
        hold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);  // no hang-up between the two masters
        thread_ = std::thread([this] { run(); });
    }
    ~Responder() {
        if (thread_.joinable()) {
            char byte = 0;
            [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
            thread_.join();
        }
        for (int fd : {master_, hold_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    std::string device;

private:
    void run() {
        std::vector<uint8_t> pending;
        uint8_t buffer[512];
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buffer, buffer + n);
            while (pending.size() >= kRequestSize) {
                answer(pending.data());
                pending.erase(pending.begin(), pending.begin() + kRequestSize);
            }
        }
    }
    void answer(const uint8_t* request) {
        std::vector<uint8_t> reply;
        if (request[1] == kFnReadHolding) {
            int start = request[2] << 8 | request[3];
            int count = request[4] << 8 | request[5];
            reply = {request[0], kFnReadHolding, static_cast<uint8_t>(2 * count)};
            for (int i = 0; i < count; ++i) {
                reply.push_back(static_cast<uint8_t>((start + i) >> 8));
                reply.push_back(static_cast<uint8_t>((start + i) & 0xFF));
            }
            uint16_t crc = ModbusCRC16(reply.data(), static_cast<uint16_t>(reply.size()));
            reply.push_back(static_cast<uint8_t>(crc & 0xFF));
            reply.push_back(static_cast<uint8_t>(crc >> 8));
        } else {
            reply.assign(request, request + kRequestSize);
        }
        [[maybe_unused]] auto n = ::write(master_, reply.data(), reply.size());
    }

    int master_ = -1;
    int hold_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

using bench::NullConsole;

// One master on the port: opened for a chunk of transactions, then closed,
// so the two masters never hold the pty (and its shared line settings) at
// the same time.
class Session {
public:
    virtual ~Session() = default;
    virtual bool read() = 0;  // 100 registers from 0
    virtual bool write(int value) = 0;
};

class OurSession final : public Session {
public:
    explicit OurSession(const std::string& device) {
        std::string error;
        auto port = openSerialPort(device, SerialSettings{}, error);
        if (!port) {
            std::fprintf(stderr, "bench: %s\n", error.c_str());
            return;
        }
        port->setTimeout(1.0);
        master_.onRegValues = std::bind_front(&RegisterImage::StoreRegValues, &image_);
        master_.openLink(std::move(port), 0);
        // As the configurator does after connecting: a read shows the link
        // that the adapter does not echo, so that a write's reply is taken.
        master_.Modbus03Read(1, 0, 1);
    }
    bool ok() const { return master_.ComIsOpen(); }
    bool read() override {
        return master_.Modbus03Read(1, 0, kReadCount) == ModbusResult::MB_SUCCESS && image_.RegValue()[99] == 99;
    }
    bool write(int value) override {
        return master_.Modbus06Write(1, 27, static_cast<uint16_t>(value)) == ModbusResult::MB_SUCCESS;
    }

private:
    NullConsole console_;
    RegisterImage image_;
    ModbusMaster master_{console_};
};

class LibmodbusSession final : public Session {
public:
    explicit LibmodbusSession(const std::string& device) {
        ctx_ = modbus_new_rtu(device.c_str(), 38400, 'N', 8, 1);
        if (ctx_ && modbus_set_slave(ctx_, 1) == 0 && modbus_connect(ctx_) == 0) {
            modbus_set_response_timeout(ctx_, 1, 0);
            connected_ = true;
        } else {
            std::fprintf(stderr, "bench: libmodbus cannot open %s\n", device.c_str());
        }
    }
    ~LibmodbusSession() override {
        if (connected_)
            modbus_close(ctx_);
        if (ctx_)
            modbus_free(ctx_);
    }
    bool ok() const { return connected_; }
    // The same silence before each request as ours keeps (Modbus RTU frames
    // are told apart by it), counted from the end of the last transaction.
    bool read() override {
        awaitSilence();
        const bool ok = modbus_read_registers(ctx_, 0, kReadCount, words_) == kReadCount && words_[99] == 99;
        lastEnd_ = Clock::now();
        return ok;
    }
    bool write(int value) override {
        awaitSilence();
        const bool ok = modbus_write_register(ctx_, 27, value) == 1;
        lastEnd_ = Clock::now();
        return ok;
    }

private:
    void awaitSilence() const { std::this_thread::sleep_until(lastEnd_ + frameSilence(SerialSettings{})); }

    modbus_t* ctx_ = nullptr;
    bool connected_ = false;
    Clock::time_point lastEnd_{};
    uint16_t words_[kReadCount] = {};
};

// The duration of each of `count` transactions of one kind on a fresh
// session, appended to `times`; false on a failure.
template <typename S> bool chunk(const std::string& device, bool reads, int count, std::vector<double>& times) {
    S session(device);
    if (!session.ok())
        return false;
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        if (!(reads ? session.read() : session.write(i))) {
            std::fprintf(stderr, "bench: a transaction failed\n");
            return false;
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return true;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double total(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum;
}

// The median is the figure to compare: on a shared machine a few
// transactions wait for the scheduler and swell the totals of either side.
void report(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::printf(
        "%-22s median ours %6.1f us, libmodbus %6.1f us: ratio ours/libmodbus %.2f"
        "  (totals %.0f / %.0f ms: %.2f)\n",
        what, median(ours), median(theirs), median(ours) / median(theirs), total(ours) / 1000, total(theirs) / 1000,
        total(ours) / total(theirs));
}
constexpr int kNetworkReads = 40;
constexpr uint32_t kFlashImageBytes = 30 * 1024;

// The median time in microseconds of reads of 100 registers through `port`;
// negative when one failed.
double medianReads(std::unique_ptr<SerialPort> port, int count) {
    if (!port)
        return -1;
    NullConsole console;
    ModbusMaster master{console};
    port->setTimeout(1.0);
    master.openLink(std::move(port), 0);
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (master.Modbus03Read(1, 0, kReadCount) != ModbusResult::MB_SUCCESS)
            return -1;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return median(times);
}

// The serial server's lines (see the top); false when something failed.
bool networkLines(const char* simulator, const std::string& loader) {
    bench::Simulator sim = bench::startSimulator(simulator, {"--wire"});
    if (sim.device.empty()) {
        std::fprintf(stderr, "bench: %s gave no ready line\n", simulator);
        return false;
    }
    bool ok = true;
    std::string error;
    const double pty = medianReads(openSerialPort(sim.device, SerialSettings{}, error), kNetworkReads);
    std::printf("\n%d reads of 100 registers on the simulator's timed line at 38400 baud: on the pty %.2f ms\n",
                kNetworkReads, pty / 1000);
    struct Served {
        const char* accepter;
        const char* prefix;
        bool charDelay;
    };
    for (const Served& served : {Served{"telnet(rfc2217),tcp", "rfc2217", true}, Served{"tcp", "tcp", true},
                                 Served{"telnet(rfc2217),tcp", "rfc2217", false}, Served{"tcp", "tcp", false}}) {
        bench::Ser2netServer server;
        if (!bench::startSer2net(server, served.accepter, sim.device, served.charDelay)) {
            std::fprintf(stderr, "bench: ser2net does not start\n");
            ok = false;
            break;
        }
        const PortChoice choice = parsePortChoice(std::string(served.prefix) +
                                                  ":127.0.0.1:" + std::to_string(server.port));
        const double through = medianReads(openPort(choice, SerialSettings{}, error), kNetworkReads);
        if (pty <= 0 || through <= 0) {
            std::fprintf(stderr, "bench: a read failed %s\n", error.c_str());
            ok = false;
            continue;
        }
        std::printf(
            "read of 100 registers through ser2net (%s%s) on loopback: median %.2f ms, on the pty %.2f ms: "
            "ratio %.3f  (target <= 1.1)\n",
            served.prefix, served.charDelay ? "" : ", chardelay: false", through / 1000, pty / 1000, through / pty);
    }
    bench::Ser2netServer server;
    const std::string image = bench::writeImage(kFlashImageBytes);
    if (ok && bench::startSer2net(server, "telnet(rfc2217),tcp", sim.device)) {
        const PortChoice choice = parsePortChoice("rfc2217:127.0.0.1:" + std::to_string(server.port));
        constexpr int kBaud = 115200;
        const bench::TimedRun run =
            bench::timeProgrammingRun([&choice](const SerialSettings& line,
                                                std::string& why) { return openPort(choice, line, why); },
                                      kBaud, kBaud, image, loader);
        const double floor = run.pauses + run.wire.seconds;
        // As bench_flash: the floor is the pauses plus every byte's wire
        // time; pauses that run while bytes are still on the wire make a
        // line whose drive answers at once faster than that, so its time
        // is given too.
        if (run.ok)
            std::printf(
                "30 KB flash through RFC 2217 at %d baud on the timed line: %.3f s, floor (pauses %.3f s + "
                "wire %.3f s) %.3f s: ratio %.4f  (target <= 1.05); over a line whose drive answers at once "
                "(%.3f s): %.4f\n",
                kBaud, run.seconds, run.pauses, run.wire.seconds, floor, run.seconds / floor, run.wire.model.now,
                run.seconds / run.wire.model.now);
        else
            std::fprintf(stderr, "bench: the flash through RFC 2217 failed: %s\n", run.failure.c_str());
        ok = ok && run.ok;
    }
    std::remove(image.c_str());
    ::kill(sim.pid, SIGTERM);
    ::waitpid(sim.pid, nullptr, 0);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    Responder slave;
    if (slave.device.empty()) {
        std::fprintf(stderr, "bench: cannot create a pty\n");
        return 1;
    }
    std::printf("%d transactions each, in turns of %d, slave on %s\n", kTransactions, kChunk, slave.device.c_str());
    for (bool reads : {true, false}) {
        std::vector<double> ours, theirs;
        for (int done = 0; done < kTransactions; done += kChunk) {
            bool ok = (done / kChunk) % 2 == 0  // alternate who goes first
                          ? chunk<OurSession>(slave.device, reads, kChunk, ours) &&
                                chunk<LibmodbusSession>(slave.device, reads, kChunk, theirs)
                          : chunk<LibmodbusSession>(slave.device, reads, kChunk, theirs) &&
                                chunk<OurSession>(slave.device, reads, kChunk, ours);
            if (!ok)
                return 1;
        }
        report(reads ? "read of 100 registers" : "write of one register", ours, theirs);
    }
    if (argc >= 3 && !networkLines(argv[1], argv[2]))
        return 1;
    return 0;
}
