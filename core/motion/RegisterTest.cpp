/*
 * Sends one raw register write or read on request and turns the outcome into what a window can
 * show. Both senders keep the same order: the link must be open, then the bus must be held, then
 * the transaction runs through the link's master, and a failure's text goes to that master's
 * console. The words of a read can then be paired with the parameter map, and the result code is
 * put into words separately.
 */
#include "core/motion/RegisterTest.h"
#include "core/text/Catalogue.h"

#include "core/modbus/BusLock.h"
#include "core/motion/MotionTest.h"
#include "core/params/ParamTable.h"

namespace dravolt {

std::string ReadRequestError(uint16_t count) {
    if (count < 1 || count > kMaxReadCount)
        return "Read of " + std::to_string(count) + " registers refused, nothing sent: one read asks for 1 to " +
               std::to_string(kMaxReadCount) + " registers";
    return {};
}

ModbusResult Modbus06TestSend(DriveLink& link, uint16_t slave, uint16_t reg, uint16_t value) {
    if (link.master().ComIsOpen() != 1)
        return ModbusResult::MB_SUCCESS;
    BusLock bus(link.bus(), kMotionBusStep, text(TextId::BusBusyTimeout));
    if (!bus.held())
        return ModbusResult::MB_SEND_FAIL;
    const ModbusResult code = link.master().Modbus06Write(slave, reg, value);
    if (code != ModbusResult::MB_SUCCESS)
        link.master().console().line(ModbusErrorString(code));
    return code;
}

ModbusResult Modbus03TestSend(DriveLink& link, uint16_t slave, uint16_t start, uint16_t count,
                              std::vector<uint16_t>& words) {
    if (link.master().ComIsOpen() != 1)
        return ModbusResult::MB_SUCCESS;
    // The count is judged before the bus is requested, so a refused read neither waits for the bus
    // nor blocks another requester.
    if (const std::string refusal = ReadRequestError(count); !refusal.empty()) {
        link.master().console().line(refusal);
        return ModbusResult::MB_OUT_OF_RANGE;
    }
    BusLock bus(link.bus(), kMotionBusStep, text(TextId::BusBusyTimeout));
    if (!bus.held())
        return ModbusResult::MB_SEND_FAIL;
    const ModbusResult code = link.master().ReadRegisters(slave, start, count, words);
    if (code != ModbusResult::MB_SUCCESS)
        link.master().console().line(ModbusErrorString(code));
    return code;
}

std::string RegisterTestResultText(const ModbusMaster& master, ModbusResult code) {
    if (code == ModbusResult::MB_SUCCESS)
        return {};
    // The code alone gives just the general text; the exception kept in the master tells that the
    // drive did answer, and with what.
    if (code == ModbusResult::MB_MISSING_DATA && master.lastException())
        return ModbusExceptionText(*master.lastException());
    return ModbusErrorString(code);
}

std::vector<RegisterReading> RegisterReadings(uint16_t start, const std::vector<uint16_t>& words) {
    std::vector<RegisterReading> readings;
    for (std::size_t i = 0; i < words.size(); ++i) {
        RegisterReading reading;
        // The sum is an int, so a read that starts at 65535 counts on to 65536 instead of wrapping
        // to 0 and taking the name of register 0.
        reading.reg = start + static_cast<int>(i);
        reading.word = words[i];
        reading.value = words[i];
        if (reading.reg < static_cast<int>(kParamCount)) {
            const ParamDef& def = ParamMap()[static_cast<std::size_t>(reading.reg)];
            if (std::string(def.name) != "rsvd")
                reading.name = def.name;
            // For a signed register the word 0xFFFF gives the value -1 while `word` stays 65535;
            // both halves of a 32-bit value stay separate unsigned readings.
            if (def.dataType == PARAM_S16)
                reading.value = ParamSigned16(words[i]);
        }
        readings.push_back(reading);
    }
    return readings;
}

}  // namespace dravolt
