// CRC, frames and result texts.

#include "core/modbus/Modbus.h"

#include <algorithm>
#include <iterator>

namespace dravolt {

uint16_t ModbusCRC16(const uint8_t* bytes, uint16_t length) {
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

const char* ModbusErrorString(ModbusResult code) {
    switch (code) {
    case ModbusResult::MB_SUCCESS: return "Success";
    case ModbusResult::MB_SEND_FAIL: return "Modbus send fail";
    case ModbusResult::MB_INVALID_DEVICE: return "Modbus invail device";
    case ModbusResult::MB_CRC_ERROR: return "Modbus CRC error";
    case ModbusResult::MB_MISSING_DATA: return "Modbus Missing data";
    case ModbusResult::MB_TIMEOUT: return "Modbus timeout";
    case ModbusResult::MB_OUT_OF_RANGE:
        return "Modbus request out of range (1 to 125 registers, ending at register 499)";
    case ModbusResult::MB_PORT_ERROR: return "Modbus port error (serial port closed or unplugged)";
    case ModbusResult::MB_BAD_SLAVE:
        return "Modbus slave address refused, nothing sent: a drive answers at 1 to 247; 0 (every drive) takes "
               "writes only";
    default: return "Modbus unknow";
    }
}

std::string ModbusExceptionText(uint8_t code) {
    static constexpr const char* kNames[] =
        {nullptr, "illegal function",  "illegal data address", "illegal data value", "server device failure",
         nullptr, "server device busy"};
    std::string text = "Modbus exception " + std::to_string(code);
    if (code < std::size(kNames) && kNames[code])
        text += std::string(" (") + kNames[code] + ")";
    return text;
}

std::vector<uint8_t> RequestFrame(std::vector<uint8_t> bytes) {
    const uint16_t crc = ModbusCRC16(bytes.data(), static_cast<uint16_t>(bytes.size()));
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    return bytes;
}

std::array<uint8_t, kRequestSize> BuildRequest(uint16_t slave, uint8_t function, uint16_t address, uint16_t value) {
    const std::vector<uint8_t> frame = RequestFrame(
        {static_cast<uint8_t>(slave & 0xFF), function, static_cast<uint8_t>(address >> 8),
         static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
    std::array<uint8_t, kRequestSize> fixed{};
    std::copy(frame.begin(), frame.end(), fixed.begin());
    return fixed;
}

}  // namespace dravolt
