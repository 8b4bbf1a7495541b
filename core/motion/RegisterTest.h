#pragma once
// The single-register test windows' requests: one raw write or read to any
// slave address, without the bus guard.

#include "core/modbus/Modbus.h"

#include <string>

namespace dravolt {

// Empty when a read of count registers from start fits the register image
// (start + count <= 500) and the reply buffer (2 x count + 5 <= 400 bytes);
// otherwise the text that tells the user why it is refused.
std::string ReadRequestError(uint16_t start, uint16_t count);

// The send buttons. Nothing happens while the link is closed (returns
// MB_SUCCESS, nothing sent or written). A refused read writes its reason to
// the console and returns MB_OUT_OF_RANGE without sending; a failed
// transaction writes its result text. Returns the result code.
uint16_t Modbus06TestSend(ModbusMaster& master, uint16_t slave, uint16_t reg, uint16_t value);
uint16_t Modbus03TestSend(ModbusMaster& master, uint16_t slave, uint16_t start, uint16_t count);

}  // namespace dravolt
