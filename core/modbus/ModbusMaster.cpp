// The two transactions, the link and the bus guard.

#include "core/modbus/Modbus.h"

#include <algorithm>

namespace dravolt {

void ModbusMaster::openLink(std::unique_ptr<SerialPort> port, int portNumber) {
    port_ = std::move(port);
    ComPortNum = portNumber;
    ComIsOpen = port_ ? 1 : 0;
}

void ModbusMaster::closeLink() {
    port_.reset();
    ComIsOpen = 0;
}

void ModbusMaster::logFrame(const char* prefix, const uint8_t* bytes, std::size_t n) {
    console_.line(TrafficTimestamp() + FormatFrameHex(prefix, bytes, n));
}

uint16_t ModbusMaster::Modbus03Read(uint16_t slave, uint16_t start, uint16_t count) {
    if (count > kMaxReadCount || static_cast<std::size_t>(start) + count > kRegisterImageSize)
        return MB_OUT_OF_RANGE;
    if (!port_)
        return MB_PORT_ERROR;
    const std::size_t expected = 2u * count + 5;
    auto request = BuildRequest(slave, kFnReadHolding, start, count);
    port_->write(request.data(), request.size());
    logFrame("TX:", request.data(), request.size());

    int n = port_->read(reply_.data(), expected);
    if (n < 0)
        return MB_PORT_ERROR;
    if (n == 0)
        return MB_TIMEOUT;
    logFrame("RX:", reply_.data(), static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < expected)
        return MB_MISSING_DATA;
    if (reply_[0] != request[0])
        return MB_INVALID_DEVICE;
    uint16_t crc = ModbusCRC16(reply_.data(), static_cast<uint16_t>(expected - 2));
    if (reply_[expected - 2] != (crc & 0xFF) || reply_[expected - 1] != (crc >> 8))
        return MB_CRC_ERROR;
    for (uint16_t k = 0; k < count; ++k)
        RegValue[start + k] = static_cast<uint16_t>(reply_[3 + 2 * k] << 8 | reply_[4 + 2 * k]);
    return MB_SUCCESS;
}

uint16_t ModbusMaster::Modbus06Write(uint16_t slave, uint16_t reg, uint16_t value) {
    if (!port_)
        return MB_PORT_ERROR;
    auto request = BuildRequest(slave, kFnWriteSingle, reg, value);
    port_->write(request.data(), request.size());
    logFrame("TX:", request.data(), request.size());

    int n = port_->read(reply_.data(), kRequestSize);
    if (n < 0)
        return MB_PORT_ERROR;
    if (n == 0)
        return MB_TIMEOUT;
    logFrame("RX:", reply_.data(), static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < kRequestSize)
        return MB_MISSING_DATA;
    if (!std::equal(request.begin(), request.end(), reply_.begin()))
        return MB_CRC_ERROR;
    return MB_SUCCESS;
}

bool ModbusMaster::AcquireBus(double step, const std::string& message) {
    for (int look = 0; look < 4 && BusBusy; ++look) {
        delay_.pauseWithEvents(step);
        if (look == 3) {
            console_.line(message);
            return false;
        }
    }
    BusBusy = 1;
    return true;
}

}  // namespace dravolt
