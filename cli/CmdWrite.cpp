// dravolt write REG VALUE: VALUE decimal or 0x hex; a negative value goes out
// as its 16-bit two's complement. Prints nothing on success.

#include "cli/Commands.h"

namespace dravolt::cli {

int cmdWrite(CliContext& context, const CommandArgs& args) {
    long reg = 0;
    long value = 0;
    if (!parseNumber(args[0], 0, 65535, reg))
        return context.usageError("REG must be a register 0..65535, not " + args[0]);
    if (!parseNumber(args[1], -32768, 65535, value))
        return context.usageError("VALUE must be -32768..65535, not " + args[1]);

    DriveLink* link = context.link();
    if (!link)
        return ExitPort;
    ModbusResult result = link->master().Modbus06Write(static_cast<uint16_t>(link->SlaveAddr()),
                                                       static_cast<uint16_t>(reg),
                                                       static_cast<uint16_t>(value & 0xFFFF));
    return result == ModbusResult::MB_SUCCESS ? ExitOk : context.driveFailed(result);
}

}  // namespace dravolt::cli
