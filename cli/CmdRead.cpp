// dravolt read START [COUNT]: one line per register, "ADDRESS VALUE", decimal;
// or one JSON document with --format json.

#include "cli/Commands.h"

namespace dravolt::cli {

int cmdRead(CliContext& context, const CommandArgs& args) {
    long start = 0;
    long count = 1;
    bool json = false;
    if (int bad = context.textOrJson(json); bad != ExitOk)
        return bad;
    if (!parseNumber(args[0], 0, kRegisterImageSize - 1, start))
        return context.usageError("START must be a register 0.." + std::to_string(kRegisterImageSize - 1) + ", not " +
                                  args[0]);
    if (args.size() > 1 && !parseNumber(args[1], 1, kMaxReadCount, count))
        return context.usageError("COUNT must be 1.." + std::to_string(kMaxReadCount) + ", not " + args[1]);
    if (start + count > static_cast<long>(kRegisterImageSize))
        return context.usageError(ModbusErrorString(ModbusResult::MB_OUT_OF_RANGE));

    DriveLink* link = context.link();
    if (!link)
        return ExitPort;
    ModbusResult result = link->master().Modbus03Read(static_cast<uint16_t>(link->SlaveAddr()),
                                                      static_cast<uint16_t>(start), static_cast<uint16_t>(count));
    if (result != ModbusResult::MB_SUCCESS)
        return context.driveFailed(result);
    std::string registers;
    for (long reg = start; reg < start + count; ++reg) {
        const std::string value = std::to_string(link->image().RegValue()[static_cast<std::size_t>(reg)]);
        if (!json)
            context.data.line(std::to_string(reg) + " " + value);
        else
            registers += std::string(reg == start ? "" : ", ") + "{\"address\": " + std::to_string(reg) +
                         ", \"value\": " + value + "}";
    }
    if (json)
        context.data.line("{\"registers\": [" + registers + "]}");
    return ExitOk;
}

}  // namespace dravolt::cli
