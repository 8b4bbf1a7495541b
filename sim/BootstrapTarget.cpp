// The simulated chip's bootstrap loader and ASC loader.

#include "sim/BootstrapTarget.h"

#include "sim/TestLoader.h"
#include "platform/WholeFile.h"
#include "core/bsl/BslProtocol.h"
#include "core/text/HexDigit.h"

#include <cstdio>

namespace dravolt::sim {

using namespace dravolt::bsl;

namespace {

constexpr uint8_t kRefused = 0x02;  // any answer but 0x01 refuses length or loader
constexpr uint8_t kWrongHandshake = 0x5C;
constexpr uint32_t kMaxLoaderLength = 0x4000;  // the chip's RAM

uint32_t bigEndian(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
           at[3];
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool parseHexByte(const std::string& text, uint8_t& byte) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 2)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        int d = hexDigitValue(c);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    byte = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

bool parseBootstrapFault(const std::string& text, BootstrapFaults& faults) {
    if (text == "wrong-handshake")
        faults.wrongHandshake = true;
    else if (text == "refuse-length")
        faults.refuseLength = true;
    else if (text == "refuse-loader")
        faults.refuseLoader = true;
    else if (text == "protection-once")
        faults.protectionOnce = true;
    else if (text == "protection")
        faults.protection = true;
    else {
        auto colon = text.find(':');
        auto equals = text.find('=');
        if (colon == std::string::npos || equals == std::string::npos || equals < colon)
            return false;
        std::string kind = text.substr(0, colon);
        std::string index = text.substr(colon + 1, equals - colon - 1);
        BootstrapFaults::BlockError error{};
        if (kind == "header")
            error.block = BootstrapFaults::Block::Header;
        else if (kind == "data")
            error.block = BootstrapFaults::Block::Data;
        else if (kind == "eot")
            error.block = BootstrapFaults::Block::Eot;
        else
            return false;
        if (index.empty() || index.size() > 6 || index.find_first_not_of("0123456789") != std::string::npos)
            return false;
        error.index = std::stoi(index);
        const std::string what = text.substr(equals + 1);
        if (what == "silent")
            error.action = BootstrapFaults::Action::Silent;
        else if (what == "hangup")
            error.action = BootstrapFaults::Action::Hangup;
        else if (!parseHexByte(what, error.byte))
            return false;
        if (error.index < 1)
            return false;
        faults.blockErrors.push_back(error);
    }
    return true;
}

BootstrapTarget::BootstrapTarget(BootstrapFaults faults)
    : faults_(std::move(faults)), flash_(kSimFlashSize, 0xFF), erased_(kSimFlashSize / kSectorSize, false) {}

void BootstrapTarget::setFaults(BootstrapFaults faults) {
    faults_ = std::move(faults);
    protectionUsed_ = false;
    headers_ = datas_ = eots_ = 0;
}

void BootstrapTarget::note(const std::string& text) {
    if (trace_)
        trace_("bsl: " + text);
}

// An answer that ends the start-up: the host begins again with the handshake.
void BootstrapTarget::refuse(std::vector<uint8_t>& reply, uint8_t code, const std::string& why) {
    note(why);
    reply.push_back(code);
    state_ = State::Sync;
}

void BootstrapTarget::enter() {
    state_ = State::Sync;
    pending_.clear();
    regionOpen_ = false;
    headers_ = datas_ = eots_ = 0;
    note("restart into the bootstrap loader");
}

bool BootstrapTarget::receive(const uint8_t* data, std::size_t count, std::vector<uint8_t>& reply) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        switch (state_) {
        case State::Sync:
            if (byte == kHandshakeFirst)
                state_ = State::Mode;
            break;
        case State::Mode:
            if (byte == kHandshakeAscMode) {
                if (faults_.wrongHandshake) {
                    refuse(reply, kWrongHandshake, "handshake answered 0x5C (fault)");
                    break;
                }
                note("handshake");
                reply.push_back(kHandshakeReply);
                state_ = State::Length;
                pending_.clear();
            } else if (byte != kHandshakeFirst) {
                state_ = State::Sync;
            }
            break;
        case State::Length:
            pending_.push_back(byte);
            if (pending_.size() == 4) {
                loaderLength_ = static_cast<uint32_t>(pending_[0]) | static_cast<uint32_t>(pending_[1]) << 8 |
                                static_cast<uint32_t>(pending_[2]) << 16 | static_cast<uint32_t>(pending_[3]) << 24;
                pending_.clear();
                if (faults_.refuseLength || loaderLength_ == 0 || loaderLength_ > kMaxLoaderLength) {
                    refuse(reply, kRefused, "length " + std::to_string(loaderLength_) + " refused");
                    break;
                }
                note("length " + std::to_string(loaderLength_));
                reply.push_back(kEntryAcknowledge);
                state_ = State::Loader;
            }
            break;
        case State::Loader:
            pending_.push_back(byte);
            if (pending_.size() == loaderLength_) {
                bool ours = pending_ == testLoaderImage(loaderLength_);
                pending_.clear();
                if (faults_.refuseLoader || !ours) {
                    refuse(reply, kRefused, ours ? "loader refused (fault)" : "loader refused: not the test loader");
                    break;
                }
                note("loader started");
                reply.push_back(kEntryAcknowledge);
                state_ = State::Blocks;
            }
            break;
        case State::Blocks:
            if (pending_.empty() && byte != kBlockHeader && byte != kBlockData && byte != kBlockEot) {
                note("block type " + hex(byte, 2) + " refused");
                reply.push_back(resultByte(LoaderResult::BlockTypeError));
                break;
            }
            pending_.push_back(byte);
            if (!handleBlock(reply)) {
                taken_ = i + 1;
                return false;
            }
            break;
        }
    }
    taken_ = count;
    return true;
}

const BootstrapFaults::BlockError* BootstrapTarget::injectedError(BootstrapFaults::Block kind, int index) const {
    for (const auto& error : faults_.blockErrors)
        if (error.block == kind && error.index == index)
            return &error;
    return nullptr;
}

void BootstrapTarget::inject(const BootstrapFaults::BlockError& error, const std::string& block,
                             std::vector<uint8_t>& reply) {
    switch (error.action) {
    case BootstrapFaults::Action::Answer:
        note(block + " answered " + hex(error.byte, 2) + " (fault)");
        reply.push_back(error.byte);
        break;
    case BootstrapFaults::Action::Silent: note(block + " not answered (fault)"); break;
    case BootstrapFaults::Action::Hangup:
        note(block + ": hang up (fault)");
        hangupDue_ = true;
        break;
    }
}

bool BootstrapTarget::takeHangup() {
    const bool due = hangupDue_;
    hangupDue_ = false;
    return due;
}

// Called with every byte of a block; acts once the block is complete.
bool BootstrapTarget::handleBlock(std::vector<uint8_t>& reply) {
    const uint8_t type = pending_[0];
    const std::size_t size = type == kBlockData ? kDataBlockSize : kHeaderBlockSize;
    if (pending_.size() < size)
        return true;
    std::vector<uint8_t> block;
    block.swap(pending_);

    if (blockChecksum(block.data(), size) != block[size - 1]) {
        note("block type " + hex(type, 2) + ": checksum error");
        reply.push_back(resultByte(LoaderResult::ChecksumError));
        return true;
    }
    if (type == kBlockHeader) {
        bool leave = false;
        std::optional<uint8_t> answer = headerBlock(block.data(), reply, leave);
        if (leave)
            return false;
        if (answer)
            reply.push_back(*answer);
        return true;
    }
    if (type == kBlockData) {
        ++datas_;
        if (const auto* injected = injectedError(BootstrapFaults::Block::Data, datas_)) {
            inject(*injected, "data block " + std::to_string(datas_), reply);
        } else {
            reply.push_back(dataBlock(block.data()));
        }
        return true;
    }
    ++eots_;
    if (const auto* injected = injectedError(BootstrapFaults::Block::Eot, eots_)) {
        inject(*injected, "end of transfer " + std::to_string(eots_), reply);
    } else {
        regionOpen_ = false;
        note("end of transfer");
        reply.push_back(kAckOk);
    }
    return true;
}

// The acknowledge of a header block; none when the answer is already in
// `reply` or none is due. `leave` is set by the closing command.
std::optional<uint8_t> BootstrapTarget::headerBlock(const uint8_t* block, std::vector<uint8_t>& reply, bool& leave) {
    const uint8_t mode = block[1];
    const uint32_t address = bigEndian(block + 2);
    const uint32_t length = bigEndian(block + 6);
    if (mode == kModeClose) {
        ++closings_;
        note("closing command " + hex(address, 4) + ": the firmware starts");
        if (!dumpPath_.empty()) {
            std::string error;
            if (!writeDump(dumpPath_, error))
                note(error);
        }
        leave = true;
        return std::nullopt;
    }
    ++headers_;
    if (const auto* injected = injectedError(BootstrapFaults::Block::Header, headers_)) {
        inject(*injected, "header " + std::to_string(headers_), reply);
        return std::nullopt;
    }
    const bool inFlash = address >= kSimFlashStart && address - kSimFlashStart < kSimFlashSize;
    switch (mode) {
    case kModeProgram:
        if (!inFlash || address % kPageSize != 0)
            return resultByte(LoaderResult::InvalidAddress);
        regionOpen_ = true;
        nextPage_ = address;
        note("program from " + hex(address, 8));
        return kAckOk;
    case kModeErase:
        if (!inFlash || (address - kSimFlashStart) % kSectorSize != 0 || length != kSectorSize)
            return resultByte(LoaderResult::InvalidAddress);
        if (faults_.protection || (faults_.protectionOnce && !protectionUsed_)) {
            protectionUsed_ = true;
            note("erase " + hex(address, 8) + " answered F8 (fault)");
            return resultByte(LoaderResult::ProtectionError);
        }
        std::fill_n(flash_.begin() + (address - kSimFlashStart), kSectorSize, 0x00);
        erased_[(address - kSimFlashStart) / kSectorSize] = true;
        note("erase " + hex(address, 8));
        return kAckOk;
    case kModeRead: {
        if (!inFlash || address % 4 != 0 || address - kSimFlashStart + 4 > kSimFlashSize)
            return resultByte(LoaderResult::InvalidAddress);
        const uint8_t* word = &flash_[address - kSimFlashStart];
        // The flash is little endian; the answer sends the word MSB first.
        reply.insert(reply.end(),
                     {0x01, kModeRead, block[2], block[3], block[4], block[5], word[3], word[2], word[1], word[0]});
        return std::nullopt;
    }
    default: return resultByte(LoaderResult::InvalidMode);
    }
}

uint8_t BootstrapTarget::dataBlock(const uint8_t* block) {
    if (!regionOpen_) {
        note("data block without a program header");
        return resultByte(LoaderResult::InvalidAddress);
    }
    if (nextPage_ < kSimFlashStart || nextPage_ - kSimFlashStart + kPageSize > kSimFlashSize) {
        note("page " + hex(nextPage_, 8) + " outside the flash");
        return resultByte(LoaderResult::InvalidAddress);
    }
    const uint32_t offset = nextPage_ - kSimFlashStart;
    if (!erased_[offset / kSectorSize]) {
        note("page " + hex(nextPage_, 8) + " not erased");
        return resultByte(LoaderResult::ProgramError);
    }
    std::copy_n(block + kDataPayloadOffset, kPageSize, flash_.begin() + offset);
    note("page " + hex(nextPage_, 8));
    nextPage_ += kPageSize;
    return kAckOk;
}

bool BootstrapTarget::writeDump(const std::string& path, std::string& errorText) const {
    std::string why;
    if (WriteWholeFile(path, flash_.data(), flash_.size(), why))
        return true;
    errorText = "cannot write the flash dump " + why;
    return false;
}

}  // namespace dravolt::sim
