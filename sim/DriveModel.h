#pragma once
// The simulated drive behind the Modbus slave: 200 holding registers that
// start at the register map's initial values, an EEPROM copy, and a living
// status (bus voltage, commanded speed, pulse counters) that moves while a
// positioning move or a jog started through register 18 runs.
//
// Time is passed in by the caller, so the model advances lazily: before each
// request or control command the caller calls advance(now).

#include "core/DriveRegisters.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>

namespace dravolt::sim {

class DriveModel {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kRegisterCount = static_cast<int>(kParamCount);

    struct Identity {
        uint16_t driverId = 1;
        uint16_t driverVersion = 104;  // shown as 1.04
    };

    DriveModel(Identity identity, Clock::time_point now);

    // kRegDriverId and kRegDriverVer (they survive restore and restart).
    void setIdentity(Identity identity);

    // Moves the living status on to `now`.
    void advance(Clock::time_point now);

    // A register value as a read sees it; false for addresses past the map.
    bool read(int address, uint16_t& value) const;

    // A write from the bus: stores the value and runs what the drive does with
    // it (motion commands, clearing, EEPROM, restore). False past the map.
    bool write(int address, uint16_t value, Clock::time_point now);

    // A value set from the control line: stored as is. A register the model
    // keeps alive (status, counters, bus voltage) is pinned at that value
    // until unpinAll().
    bool set(int address, uint16_t value);
    void unpinAll() { pinned_.reset(); }
    // A register whose writes from the bus are answered but not taken, as a
    // drive that rejects a value silently does. Register 90 stuck is a save
    // that fails: the EEPROM keeps its content and the "EEPROM error" alarm
    // (register 0, bit 5) rises.
    void setStuck(int address) { stuck_.set(static_cast<std::size_t>(address)); }

    void setAlarm(uint16_t bits) { registers_[kRegAlarm] = bits; }
    // Alarm bits that rise when the next jog starts (once), as a motor that
    // fails under load does: an alarm during the jog, at an exact request.
    void setAlarmOnJog(uint16_t bits) { alarmOnJog_ = bits; }
    // Amplitude of the bus-voltage noise in 0.01 V (0: exactly 24 V).
    void setNoise(int amplitude) { noise_ = amplitude < 0 ? 0 : amplitude; }

    // Power-up: the registers come from the EEPROM copy, the status restarts.
    void restart(Clock::time_point now);

    bool moving() const { return motion_ != Motion::Idle; }
    uint16_t eeprom(int address) const { return eeprom_[static_cast<std::size_t>(address)]; }

private:
    enum class Motion { Idle, Move, Jog };

    void start(uint16_t command);
    void stop();
    void addPulses(int64_t pulses);
    void clearCounters();
    void store(int address, uint16_t value);  // skips pinned registers
    int32_t read32(int low) const;
    void write32(int low, int32_t value);
    double pulsesPerRevolution() const;
    void resetStatus();

    std::array<uint16_t, kRegisterCount> registers_{};
    std::array<uint16_t, kRegisterCount> eeprom_{};
    std::bitset<kRegisterCount> pinned_;
    std::bitset<kRegisterCount> stuck_;
    Identity identity_;
    Clock::time_point last_;
    Motion motion_ = Motion::Idle;
    int direction_ = 1;
    double rpm_ = 0;
    double pulseFraction_ = 0;
    int64_t pulsesLeft_ = 0;  // of a positioning move
    int noise_ = 5;
    uint16_t alarmOnJog_ = 0;
    uint32_t random_ = 0x2545F491u;
};

}  // namespace dravolt::sim
