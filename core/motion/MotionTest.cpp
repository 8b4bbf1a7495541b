#include "core/motion/MotionTest.h"
#include "core/text/Catalogue.h"

#include "core/modbus/BusLock.h"

namespace dravolt {

std::optional<uint16_t> MotionCommand(MotionButton button, ButtonEvent event) {
    switch (button) {
    case MotionButton::Position1:
        return event == ButtonEvent::Press ? std::optional<uint16_t>(kMoveReverse) : std::nullopt;
    case MotionButton::Position2:
        return event == ButtonEvent::Press ? std::optional<uint16_t>(kMoveForward) : std::nullopt;
    // Unlike a move, a jog also sends something on release: kMotionStop, which ends it.
    case MotionButton::Jog1: return event == ButtonEvent::Press ? kJogReverse : kMotionStop;
    case MotionButton::Jog2: return event == ButtonEvent::Press ? kJogForward : kMotionStop;
    }
    return std::nullopt;
}

bool IsJog(MotionButton button) { return button == MotionButton::Jog1 || button == MotionButton::Jog2; }

// Two's complement carries negative counts: 70000 gives low 4464 and high 1, and -1 gives 65535 in
// both. Bits above the low 32 are dropped.
PulseWords SplitPulseCount(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    return {static_cast<uint16_t>(bits & 0xFFFF), static_cast<uint16_t>((bits >> 16) & 0xFFFF)};
}

int32_t JoinPulseCount(uint16_t low, uint16_t high) {
    // Widening to unsigned before the shift keeps a high word of 0x8000 or more out of signed
    // overflow; 65535 in both words comes back as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | low);
}

uint16_t IoRegister(IoWord which) {
    switch (which) {
    case IoWord::In1: return kRegIn1;
    case IoWord::In2: return kRegIn2;
    case IoWord::In3: return kRegIn3;
    case IoWord::Out1: return kRegOut1;
    }
    return kRegIn1;
}

namespace {
// Function field width: 5 bits for an input, 4 for the output; polarity is the next bit.
int functionBits(IoWord which) { return which == IoWord::Out1 ? 4 : 5; }
}  // namespace

int IoFunction(IoWord which, uint16_t word) { return word & ((1 << functionBits(which)) - 1); }

int IoPolarity(IoWord which, uint16_t word) { return (word >> functionBits(which)) & 1; }

// For In1, old 0x47 with function 3 and polarity 1 becomes 0x43 after the function step and 0x63
// after the polarity step; bit 6 survives.
uint16_t RebuildIoWord(IoWord which, uint16_t old, int function, int polarity) {
    const int bits = functionBits(which);
    const unsigned functionMask = (1u << bits) - 1;
    const unsigned polarityMask = 1u << bits;
    unsigned word = old;
    word = (word & ~functionMask) | (static_cast<unsigned>(function) & functionMask);  // f mod 32 (16)
    word = (word & ~polarityMask) | ((static_cast<unsigned>(polarity) & 1u) << bits);  // p mod 2
    return static_cast<uint16_t>(word);
}

double FirmwareVersion(uint16_t word) { return word * 0.01; }

MotionResult MotionTest::withBus(const std::function<void()>& work) {
    if (link_.master().ComIsOpen() != 1)
        return MotionResult::LinkClosed;
    BusLock bus(link_.bus(), kMotionBusStep, text(TextId::BusBusyTimeout));
    if (!bus.held())
        return MotionResult::BusBusy;
    work();
    return MotionResult::Done;
}

ModbusResult MotionTest::send(uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat) {
    return link_.master().Modbus06Write(static_cast<uint16_t>(link_.SlaveAddr()), reg, value, repeat);
}

void MotionTest::write(uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat) {
    if (const ModbusResult code = send(reg, value, repeat); code != ModbusResult::MB_SUCCESS)
        link_.master().console().line(ModbusErrorString(code));
}

ModbusResult MotionTest::jog(MotionButton which, ButtonEvent event) {
    // Starting or stopping a jog twice does what once does.
    return guardedWrite(kRegMotionCommand, *MotionCommand(which, event), ModbusMaster::Repeat::Allowed);
}

ModbusResult MotionTest::guardedWrite(uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat) {
    if (link_.master().ComIsOpen() != 1)
        return ModbusResult::MB_PORT_ERROR;
    BusLock bus(link_.bus(), kMotionBusStep, text(TextId::BusBusyTimeout));
    if (!bus.held())
        return ModbusResult::MB_SEND_FAIL;
    return send(reg, value, repeat);
}

MotionResult MotionTest::MotionTestCB(MotionButton button, ButtonEvent event) {
    auto& releases = releases_[static_cast<int>(button)];
    if (event == ButtonEvent::Commit)
        ++releases;
    // Taken after this event's own release is counted, so only a release handled during the wait
    // for the bus makes the counts differ. That drops a jog press alone; the stop of a release is
    // still sent.
    const unsigned releasesBefore = releases;
    return withBus([&] {
        const bool releasedWhileWaiting = releases != releasesBefore;
        if (auto command = MotionCommand(button, event);
            command && !(event == ButtonEvent::Press && IsJog(button) && releasedWhileWaiting))
            // Starting or stopping a jog twice does what once does, and a lost
            // stop must not leave the motor running; a move sent twice moves twice.
            write(kRegMotionCommand, *command,
                  IsJog(button) ? ModbusMaster::Repeat::Allowed : ModbusMaster::Repeat::Never);
    });
}

MotionResult MotionTest::ModBusRegRW(uint16_t reg, int64_t value) {
    // Keeps the low 16 bits: -1 is sent as 65535.
    return withBus([&] { write(reg, static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF)); });
}

MotionResult MotionTest::ModBusRegRW32Bit(int64_t value) {
    return withBus([&] {
        const PulseWords words = SplitPulseCount(value);
        write(kRegPpPulse, words.low);
        write(kRegPpPulseHigh, words.high);  // whatever the first write gave
    });
}

uint16_t& MotionTest::ioWord(IoWord which) {
    switch (which) {
    case IoWord::In1: return GPINPUT1;
    case IoWord::In2: return GPINPUT2;
    case IoWord::In3: return GPINPUT3;
    case IoWord::Out1: return GPOUT1;
    }
    return GPINPUT1;
}

MotionResult MotionTest::ModBusIOCFG(IoWord which, int function, int polarity) {
    return withBus([&] {
        uint16_t& word = ioWord(which);
        // The reference points at the working copy, so the next change builds on this one.
        word = RebuildIoWord(which, word, function, polarity);
        // The image holds the new word even if the write fails.
        link_.image().StoreRegValue(IoRegister(which), word);
        write(IoRegister(which), word);
    });
}

MotionResult MotionTest::MB_CLR(uint16_t reg) {
    return withBus([&] { write(reg, 1); });
}

void MotionTest::loadIoWords() {
    for (IoWord w : {IoWord::In1, IoWord::In2, IoWord::In3, IoWord::Out1})
        ioWord(w) = link_.image().RegValue()[IoRegister(w)];
}

}  // namespace dravolt
