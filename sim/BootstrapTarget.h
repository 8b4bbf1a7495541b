#pragma once
// The simulated chip after the boot request: its ROM bootstrap loader (the
// handshake, the loader length and the loader) and then the ASC loader's
// block protocol on a model of the program flash. Only the closing command
// gives the line back to the drive firmware: a refused handshake, length or
// loader leaves the ROM bootstrap loader waiting for a new handshake.
//
// Flash model: 64 KB from 0x10001000, content 0xFF until a sector is erased
// (erased bytes read 0x00); a page is programmed only into an erased sector.
// Every block's checksum is checked. Fault switches make it answer as a
// faulty or protected chip would.

#include "sim/BootstrapPort.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dravolt::sim {

struct BootstrapFaults {
    bool wrongHandshake = false;  // answers 0x5C instead of 0x5D
    bool refuseLength = false;    // answers 0x02 to the length
    bool refuseLoader = false;    // answers 0x02 to the loader
    bool protectionOnce = false;  // the first erase header is answered 0xF8, once per simulator run
    bool protection = false;      // every erase header is answered 0xF8: a chip that stays protected

    enum class Block { Header, Data, Eot };
    // What the chip does with the chosen block instead of carrying it out.
    enum class Action { Answer, Silent, Hangup };
    struct BlockError {
        Block block;
        int index;  // 1 = the first block of that kind after the loader started
        Action action = Action::Answer;
        uint8_t byte = 0;  // answered instead of the acknowledge (Action::Answer)
    };
    std::vector<BlockError> blockErrors;
};

// Parses one fault switch into `faults`: "wrong-handshake", "refuse-length",
// "refuse-loader", "protection-once", "protection", or KIND:N=WHAT with KIND header, data or
// eot, N from 1 and WHAT a byte in hex answered instead of the acknowledge ("header:9=FA",
// "data:2=0xF9", "eot:1=FD"), "silent" (no answer ever) or "hangup" (the line goes away).
bool parseBootstrapFault(const std::string& text, BootstrapFaults& faults);

constexpr uint32_t kSimFlashStart = 0x10001000;
constexpr uint32_t kSimFlashSize = 0x10000;  // 64 KB: 16 sectors

class BootstrapTarget final : public BootstrapHandler {
public:
    explicit BootstrapTarget(BootstrapFaults faults = {});

    void enter() override;
    bool receive(const uint8_t* data, std::size_t count, std::vector<uint8_t>& reply) override;
    std::size_t taken() const override { return taken_; }

    // Replaces the fault switches (a run-time command); counts restart.
    void setFaults(BootstrapFaults faults);
    const BootstrapFaults& faults() const { return faults_; }

    // The whole flash model, kSimFlashSize bytes from kSimFlashStart.
    const std::vector<uint8_t>& flash() const { return flash_; }

    // Writes the flash model whole (temporary file, then rename). With a dump
    // path set, it is also written after every closing command.
    bool writeDump(const std::string& path, std::string& errorText) const;
    void setDumpPath(std::string path) { dumpPath_ = std::move(path); }
    const std::string& dumpPath() const { return dumpPath_; }

    // One line per event (handshake, blocks, faults) for the simulator's -v.
    void setTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

    // True once when a block fault hangs up the line; the caller closes it.
    bool takeHangup() override;

    // Counters for tests and traces.
    int closings() const { return closings_; }

private:
    std::size_t taken_ = 0;
    enum class State { Sync, Mode, Length, Loader, Blocks };

    bool handleBlock(std::vector<uint8_t>& reply);
    std::optional<uint8_t> headerBlock(const uint8_t* block, std::vector<uint8_t>& reply, bool& leave);
    uint8_t dataBlock(const uint8_t* block);
    const BootstrapFaults::BlockError* injectedError(BootstrapFaults::Block kind, int index) const;
    // Carries out an injected block fault: the answer it gives, if any.
    void inject(const BootstrapFaults::BlockError& error, const std::string& block, std::vector<uint8_t>& reply);
    void note(const std::string& text);
    void refuse(std::vector<uint8_t>& reply, uint8_t code, const std::string& why);

    BootstrapFaults faults_;
    bool protectionUsed_ = false;
    State state_ = State::Sync;
    std::vector<uint8_t> pending_;  // bytes of the length, the loader or a block
    uint32_t loaderLength_ = 0;

    std::vector<uint8_t> flash_;
    std::vector<bool> erased_;  // per sector
    bool regionOpen_ = false;
    uint32_t nextPage_ = 0;
    int headers_ = 0;
    int datas_ = 0;
    int eots_ = 0;
    int closings_ = 0;
    bool hangupDue_ = false;

    std::string dumpPath_;
    std::function<void(const std::string&)> trace_;
};

}  // namespace dravolt::sim
