#include "core/motion/DriveInfo.h"

#include "core/modbus/BusLock.h"
#include "core/params/ParamTable.h"

namespace dravolt {

DriveStatus DecodeDriveStatus(const uint16_t* w) {
    DriveStatus s;
    s.busVoltage = w[kRegBusVoltage] * 0.01;
    s.commandSpeed = static_cast<int16_t>(w[kRegCommandSpeed]);
    s.commandPulse = ParamValue32(w[kRegCommandPulse], w[kRegCommandPulse + 1]);
    s.externalPulse = ParamValue32(w[kRegExternalPulse], w[kRegExternalPulse + 1]);
    for (std::size_t i = 0; i < s.inputs.size(); ++i)
        s.inputs[i] = (w[kRegInputs] >> i) & 1;
    s.output1 = w[kRegOutputs] & 1;
    s.driveStatus = w[kRegDriveStatus] & 1;
    s.microstep = w[kRegMicrostep];
    s.reg25 = w[kRegStatus25];
    // The index is the lamp, not the bit number: alarms[3] comes from bit 5, since bits 3 and 4
    // have no entry.
    for (std::size_t i = 0; i < kAlarmBits.size(); ++i)
        s.alarms[i] = (w[kRegAlarm] >> kAlarmBits[i].bit) & 1;
    return s;
}

PollOutcome PollDriveInfo(DriveLink& link, ModbusResult* resultCode) {
    if (resultCode)
        *resultCode = ModbusResult::MB_SUCCESS;
    if (link.master().ComIsOpen() != 1)
        return PollOutcome::LinkClosed;
    BusLock bus(link.bus(), kDriveInfoBusStep, kDriveInfoBusBusyText);
    if (!bus.held())
        return PollOutcome::BusBusy;
    const ModbusResult code = link.master().Modbus03Read(static_cast<uint16_t>(link.SlaveAddr()), kDriveInfoFirst,
                                                         kDriveInfoCount);
    bus.release();
    if (resultCode)
        *resultCode = code;
    if (code != ModbusResult::MB_SUCCESS) {
        link.master().console().line(ModbusErrorString(code));
        return PollOutcome::Failed;
    }
    return PollOutcome::Ok;
}

}  // namespace dravolt
