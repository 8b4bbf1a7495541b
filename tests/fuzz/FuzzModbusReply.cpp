// Whatever a drive answers, both transactions return a result code, never
// read or write outside their buffers, and change the register image only
// on success.

#include "core/modbus/Modbus.h"
#include "tests/fakes/FakePort.h"
#include "tests/fakes/RecordingConsole.h"

#include <cstdlib>

using namespace dravolt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    RecordingConsole console;
    RegisterImage image;
    ModbusMaster master(console);
    master.onRegValues = std::bind_front(&RegisterImage::StoreRegValues, &image);
    auto owned = std::make_unique<FakePort>();
    FakePort& port = *owned;
    master.openLink(std::move(owned), 1);
    // The drive's answer to the request (bytes waiting before it are emptied away).
    const std::vector<uint8_t> reply(data + 5, data + size);
    port.onWrite = [&reply](const std::vector<uint8_t>&, FakePort& fake) { fake.queue(reply); };

    const bool isRead = data[0] & 1;
    const uint16_t address = static_cast<uint16_t>((data[1] << 8 | data[2]) % 600);
    const uint16_t value = static_cast<uint16_t>(data[3] << 8 | data[4]);
    const auto before = image.RegValue();
    ModbusResult result = isRead ? master.Modbus03Read(1, address, value % 256)
                                 : master.Modbus06Write(1, address, value);
    if (result > ModbusResult::MB_PORT_ERROR || (result != ModbusResult::MB_SUCCESS && image.RegValue() != before))
        std::abort();
    if (!isRead && image.RegValue() != before)
        std::abort();
    return 0;
}
