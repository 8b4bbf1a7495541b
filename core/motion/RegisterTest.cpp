#include "core/motion/RegisterTest.h"

namespace dravolt {

std::string ReadRequestError(uint16_t start, uint16_t count) {
    if (count > kMaxReadCount)
        return "Read of " + std::to_string(count) + " registers refused, nothing sent: at most " +
               std::to_string(kMaxReadCount) + " registers fit the " + std::to_string(kReplyBufferSize) +
               "-byte reply buffer";
    if (static_cast<std::size_t>(start) + count > kRegisterImageSize)
        return "Read of registers " + std::to_string(start) + " to " + std::to_string(start + count - 1) +
               " refused, nothing sent: the register image ends at register " + std::to_string(kRegisterImageSize - 1) +
               " (first register + count at most " + std::to_string(kRegisterImageSize) + ")";
    return {};
}

uint16_t Modbus06TestSend(ModbusMaster& master, uint16_t slave, uint16_t reg, uint16_t value) {
    if (master.ComIsOpen() != 1)
        return MB_SUCCESS;
    const uint16_t code = master.Modbus06Write(slave, reg, value);
    if (code != MB_SUCCESS)
        master.console().line(ModbusErrorString(code));
    return code;
}

uint16_t Modbus03TestSend(ModbusMaster& master, uint16_t slave, uint16_t start, uint16_t count) {
    if (master.ComIsOpen() != 1)
        return MB_SUCCESS;
    if (const std::string refusal = ReadRequestError(start, count); !refusal.empty()) {
        master.console().line(refusal);
        return MB_OUT_OF_RANGE;
    }
    const uint16_t code = master.Modbus03Read(slave, start, count);
    if (code != MB_SUCCESS)
        master.console().line(ModbusErrorString(code));
    return code;
}

}  // namespace dravolt
