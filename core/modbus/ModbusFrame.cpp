// CRC, frames and result texts.

#include "core/modbus/Modbus.h"
#include "core/text/Catalogue.h"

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
    case ModbusResult::MB_SUCCESS: return text(TextId::ModbusSuccess);
    case ModbusResult::MB_SEND_FAIL: return text(TextId::ModbusSendFail);
    case ModbusResult::MB_INVALID_DEVICE: return text(TextId::ModbusInvalidDevice);
    case ModbusResult::MB_CRC_ERROR: return text(TextId::ModbusCrcError);
    case ModbusResult::MB_MISSING_DATA: return text(TextId::ModbusMissingData);
    case ModbusResult::MB_TIMEOUT: return text(TextId::ModbusTimeout);
    case ModbusResult::MB_OUT_OF_RANGE: return text(TextId::ModbusOutOfRange);
    case ModbusResult::MB_PORT_ERROR: return text(TextId::ModbusPortError);
    case ModbusResult::MB_BAD_SLAVE: return text(TextId::ModbusBadSlave);
    default: return text(TextId::ModbusUnknown);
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
