#pragma once
// The drive side of the motion-test window: motion commands, the move and
// jog registers, the input/output configuration words and the clear
// commands, each sent behind the write guard.

#include "core/DriveRegisters.h"
#include "core/link/DriveLink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace dravolt {

constexpr double kMotionBusStep = 0.1;
// The busy text of their bus waits: text(TextId::BusBusyTimeout), "总线忙，等待超时".

// The value a button's press or release writes to kRegMotionCommand; none:
// nothing is sent.
enum class MotionButton { Position1, Position2, Jog1, Jog2 };
enum class ButtonEvent {
    Press,   // the mouse button went down on it
    Commit,  // the button was released (or activated from the keyboard)
};
std::optional<uint16_t> MotionCommand(MotionButton button, ButtonEvent event);
bool IsJog(MotionButton button);

// 32-bit pulse count: low word to kRegPpPulse, high word to kRegPpPulseHigh.
struct PulseWords {
    uint16_t low;
    uint16_t high;
};
PulseWords SplitPulseCount(int64_t value);            // v mod 65536, (v >> 16) mod 65536
int32_t JoinPulseCount(uint16_t low, uint16_t high);  // low + high x 65536, signed

// Input words (IN1..IN3): bits 0-4 function, bit 5 polarity.
// Output word (OUT1): bits 0-3 function, bit 4 polarity.
// Other bits are kept as they are.
enum class IoWord { In1, In2, In3, Out1 };
uint16_t IoRegister(IoWord which);
int IoFunction(IoWord which, uint16_t word);
int IoPolarity(IoWord which, uint16_t word);
uint16_t RebuildIoWord(IoWord which, uint16_t old, int function, int polarity);

// kRegDriverVer as the firmware version shown in the status bar (123 -> 1.23).
double FirmwareVersion(uint16_t word);

// What a handler of the motion-test window came to. A failed write is no
// result of its own: its text is in the console.
enum class MotionResult {
    Done,        // the writes were sent
    LinkClosed,  // nothing done
    BusBusy,     // the bus stayed busy: nothing sent
};

// The writes of the motion-test window. Each handler does nothing while the
// link is closed (LinkClosed); otherwise it takes the bus (kMotionBusStep) or
// writes "总线忙，等待超时" and returns BusBusy without sending; a failed
// write puts its result text in the console. Handlers return Done otherwise.
class MotionTest {
public:
    explicit MotionTest(DriveLink& link) : link_(link) {}

    MotionResult MotionTestCB(MotionButton button, ButtonEvent event);
    // A 16-bit field: the value as an unsigned 16-bit pattern.
    MotionResult ModBusRegRW(uint16_t reg, int64_t value);
    MotionResult ModBusRegRW32Bit(int64_t value);
    // Rebuilds the word from the selectors, stores it in the working copy and
    // RegValue, then writes it.
    MotionResult ModBusIOCFG(IoWord which, int function, int polarity);
    MotionResult MB_CLR(uint16_t reg);

    // A jog button's command alone (`which` Jog1 or Jog2: Press starts the
    // jog, Commit stops it), behind the write guard as the window's, for a
    // caller that words its own failure: nothing goes to the console.
    // MB_PORT_ERROR while the link is closed, MB_SEND_FAIL when the bus
    // stayed busy (nothing sent), else the write's result.
    ModbusResult jog(MotionButton which, ButtonEvent event);
    // One write of the window's (a clear command, the jog speed) in the same
    // way, for such a caller: the same results as jog().
    ModbusResult guardedWrite(uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat);

    // Loads the working copies GPINPUT1..GPOUT1 from the register image.
    void loadIoWords();
    uint16_t& ioWord(IoWord which);

    uint16_t GPINPUT1 = 0;
    uint16_t GPINPUT2 = 0;
    uint16_t GPINPUT3 = 0;
    uint16_t GPOUT1 = 0;

private:
    // Runs `work` with the bus taken: Done after the work, LinkClosed
    // (nothing done) or BusBusy.
    MotionResult withBus(const std::function<void()>& work);
    // send, and a failure's text to the console.
    void write(uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat = ModbusMaster::Repeat::Never);
    ModbusResult send(uint16_t reg, uint16_t value, ModbusMaster::Repeat repeat);

    DriveLink& link_;
    // Releases seen per button: a jog press that had to wait for the bus
    // while its button was released again must not start the jog afterwards.
    std::array<unsigned, 4> releases_{};
};

}  // namespace dravolt
