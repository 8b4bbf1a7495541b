// The simulated drive's registers and living status.

#include "sim/DriveModel.h"

#include "core/params/ParamTable.h"

#include <cmath>

namespace dravolt::sim {

namespace {
constexpr uint16_t kNominalBusVoltage = 2400;    // 24 V in 0.01 V
constexpr double kDefaultPulsesPerRev = 4000;    // the drive's default microstep
constexpr uint16_t kEepromErrorAlarm = 1u << 5;  // register 0, "EEPROM error"

// 1..15: status the drive keeps alive (and the control line may pin).
bool isStatus(int address) { return address > kRegAlarm && address < 16; }

// Alarm, status and identity the drive keeps for itself: a write from the
// bus is echoed but changes nothing.
bool ownedByDrive(int address) { return address < 16 || address == kRegDriverId || address == kRegDriverVer; }
}  // namespace

DriveModel::DriveModel(Identity identity, Clock::time_point now) : identity_(identity), last_(now) {
    const auto& map = ParamMap();
    for (int i = 0; i < kRegisterCount; ++i)
        registers_[static_cast<std::size_t>(i)] = map[static_cast<std::size_t>(i)].startValue;
    registers_[kRegDriverId] = identity_.driverId;
    registers_[kRegDriverVer] = identity_.driverVersion;
    eeprom_ = registers_;
    resetStatus();
}

void DriveModel::setIdentity(Identity identity) {
    identity_ = identity;
    registers_[kRegDriverId] = eeprom_[kRegDriverId] = identity_.driverId;
    registers_[kRegDriverVer] = eeprom_[kRegDriverVer] = identity_.driverVersion;
}

void DriveModel::resetStatus() {
    for (int i = 0; i < kRegisterCount; ++i)
        if (isStatus(i))
            store(i, 0);
    store(kRegBusVoltage, kNominalBusVoltage);
    motion_ = Motion::Idle;
    rpm_ = 0;
    pulseFraction_ = 0;
    pulsesLeft_ = 0;
}

void DriveModel::store(int address, uint16_t value) {
    if (!pinned_[static_cast<std::size_t>(address)])
        registers_[static_cast<std::size_t>(address)] = value;
}

int32_t DriveModel::read32(int low) const {
    return static_cast<int32_t>(static_cast<uint32_t>(registers_[static_cast<std::size_t>(low) + 1]) << 16 |
                                registers_[static_cast<std::size_t>(low)]);
}

void DriveModel::write32(int low, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    store(low, static_cast<uint16_t>(bits & 0xFFFF));
    store(low + 1, static_cast<uint16_t>(bits >> 16));
}

double DriveModel::pulsesPerRevolution() const {
    for (int address : {kRegMicrostepPerRev, kRegMicrostep})
        if (registers_[static_cast<std::size_t>(address)] >= 200)
            return registers_[static_cast<std::size_t>(address)];
    return kDefaultPulsesPerRev;
}

void DriveModel::advance(Clock::time_point now) {
    double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    if (seconds < 0)
        seconds = 0;

    // xorshift32: a little reproducible noise on the bus voltage
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    int offset = noise_ ? static_cast<int>(random_ % static_cast<uint32_t>(2 * noise_ + 1)) - noise_ : 0;
    store(kRegBusVoltage, static_cast<uint16_t>(kNominalBusVoltage + offset));

    if (motion_ == Motion::Idle)
        return;
    double exact = rpm_ * pulsesPerRevolution() / 60.0 * seconds + pulseFraction_;
    auto pulses = static_cast<int64_t>(std::floor(exact));
    pulseFraction_ = exact - static_cast<double>(pulses);
    if (motion_ == Motion::Move && pulses >= pulsesLeft_) {
        addPulses(direction_ * pulsesLeft_);
        stop();
        return;
    }
    if (motion_ == Motion::Move)
        pulsesLeft_ -= pulses;
    addPulses(direction_ * pulses);
}

void DriveModel::addPulses(int64_t pulses) {
    for (int low : {kRegCommandPulse, kRegExternalPulse})
        write32(low, static_cast<int32_t>(static_cast<uint32_t>(read32(low)) + static_cast<uint32_t>(pulses)));
}

void DriveModel::clearCounters() {
    write32(kRegCommandPulse, 0);
    write32(kRegExternalPulse, 0);
}

void DriveModel::start(uint16_t command) {
    double rpm = 0;
    int64_t distance = 0;
    switch (command) {
    case kMoveForward:
    case kMoveReverse: {
        rpm = registers_[kRegPpSpeed];
        int64_t target = read32(kRegPpPulse);
        if (registers_[kRegMotionMode] == 1)
            distance = target - read32(kRegCommandPulse);
        else
            distance = command == kMoveForward ? target : -target;
        break;
    }
    case kJogForward:
    case kJogReverse: rpm = registers_[kRegJogSpeed]; break;
    default: return;
    }
    bool jog = command == kJogForward || command == kJogReverse;
    if (rpm <= 0 || (!jog && distance == 0)) {
        stop();
        return;
    }
    motion_ = jog ? Motion::Jog : Motion::Move;
    direction_ = jog ? (command == kJogForward ? 1 : -1) : (distance < 0 ? -1 : 1);
    pulsesLeft_ = distance < 0 ? -distance : distance;
    rpm_ = rpm;
    pulseFraction_ = 0;
    store(kRegCommandSpeed, static_cast<uint16_t>(static_cast<int16_t>(direction_ * static_cast<int>(rpm))));
    store(kRegDriveStatus, static_cast<uint16_t>(registers_[kRegDriveStatus] | 1));
    if (jog && alarmOnJog_ != 0) {
        registers_[kRegAlarm] = alarmOnJog_;
        alarmOnJog_ = 0;
    }
}

void DriveModel::stop() {
    motion_ = Motion::Idle;
    rpm_ = 0;
    pulsesLeft_ = 0;
    store(kRegCommandSpeed, 0);
    store(kRegDriveStatus, static_cast<uint16_t>(registers_[kRegDriveStatus] & ~1u));
}

bool DriveModel::read(int address, uint16_t& value) const {
    if (address < 0 || address >= kRegisterCount)
        return false;
    value = registers_[static_cast<std::size_t>(address)];
    return true;
}

bool DriveModel::write(int address, uint16_t value, Clock::time_point now) {
    if (address < 0 || address >= kRegisterCount)
        return false;
    advance(now);
    if (stuck_.test(static_cast<std::size_t>(address)) && address == kRegSaveToEeprom && value == 1) {
        // A save the drive answered but could not carry out: the EEPROM keeps
        // its old content and the drive says so, as on a failed EEPROM write.
        registers_[kRegAlarm] = static_cast<uint16_t>(registers_[kRegAlarm] | kEepromErrorAlarm);
        return true;
    }
    if (ownedByDrive(address) || stuck_.test(static_cast<std::size_t>(address)))
        return true;
    registers_[static_cast<std::size_t>(address)] = value;
    switch (address) {
    case kRegMotionCommand:
        if (value == kMotionStop)
            stop();
        else
            start(value);
        break;
    case kRegClearPulse:
        if (value == 1) {
            clearCounters();
            registers_[kRegClearPulse] = 0;
        }
        break;
    case kRegSaveToEeprom:
        if (value == 1) {
            registers_[kRegSaveToEeprom] = 0;
            eeprom_ = registers_;
        }
        break;
    case kRegRestoreDefaults:
        if (value == 1) {
            const auto& map = ParamMap();
            for (int i = 0; i < kRegisterCount; ++i)
                if (!ownedByDrive(i))
                    registers_[static_cast<std::size_t>(i)] = map[static_cast<std::size_t>(i)].defaultValue;
            registers_[kRegRestoreDefaults] = 0;
        }
        break;
    default: break;
    }
    return true;
}

bool DriveModel::set(int address, uint16_t value) {
    if (address < 0 || address >= kRegisterCount)
        return false;
    registers_[static_cast<std::size_t>(address)] = value;
    if (isStatus(address))
        pinned_.set(static_cast<std::size_t>(address));
    return true;
}

void DriveModel::restart(Clock::time_point now) {
    for (int i = 0; i < kRegisterCount; ++i)
        if (!ownedByDrive(i))
            registers_[static_cast<std::size_t>(i)] = eeprom_[static_cast<std::size_t>(i)];
    last_ = now;
    resetStatus();
}

}  // namespace dravolt::sim
