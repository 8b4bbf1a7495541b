#pragma once
// The single-register test windows' requests: one raw write or read to any
// slave address, behind the bus guard like every other requester. A read
// goes to the caller, never into the register image: the registers of
// another slave must not be downloaded into the drive's later.

#include "core/link/DriveLink.h"

#include <string>
#include <vector>

namespace dravolt {

// Empty when one read may ask for count registers (1 to 125); otherwise the
// text that tells the user why it is refused.
std::string ReadRequestError(uint16_t count);

// The send buttons. Nothing happens while the link is closed (returns
// ModbusResult::MB_SUCCESS, nothing sent or written). They take the bus as the motion
// test does (kMotionBusStep, TextId::BusBusyTimeout): when it stays busy they
// return ModbusResult::MB_SEND_FAIL, nothing sent. A refused read writes its reason to
// the console and returns ModbusResult::MB_OUT_OF_RANGE without sending; a failed
// transaction writes its result text. Returns the result code; a read's
// registers go to `words`.
ModbusResult Modbus06TestSend(DriveLink& link, uint16_t slave, uint16_t reg, uint16_t value);
ModbusResult Modbus03TestSend(DriveLink& link, uint16_t slave, uint16_t start, uint16_t count,
                              std::vector<uint16_t>& words);

// What a test request's result says to the user: empty on success, the
// drive's exception in words when it answered with one, else the result's text.
std::string RegisterTestResultText(const ModbusMaster& master, ModbusResult code);

// One word a read test got: its register, its name in the register map
// (empty for a reserved register and beyond the map), the word, and its
// value as the map types it (a signed register's signed).
struct RegisterReading {
    int reg = 0;
    std::string name;
    uint16_t word = 0;
    int32_t value = 0;
};
std::vector<RegisterReading> RegisterReadings(uint16_t start, const std::vector<uint16_t>& words);

}  // namespace dravolt
