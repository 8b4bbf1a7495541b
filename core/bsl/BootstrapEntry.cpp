// From the running drive firmware into the chip's bootstrap loader, and the
// ASC loader into its RAM.

#include "core/bsl/LoaderClient.h"

#include "core/DriveRegisters.h"

#include <vector>

namespace dravolt::bsl {

namespace {

bool writeAll(SerialPort& port, const uint8_t* bytes, std::size_t count) {
    return port.write(bytes, count) == static_cast<int>(count);
}

// One byte of answer; false when nothing came within the time-out.
bool readByte(SerialPort& port, uint8_t& byte) { return port.read(&byte, 1) == 1; }

}  // namespace

LoaderResult PingToDrv(ModbusMaster& master, Delay& delay) {
    // The first probe may meet a line that is still settling; only the second counts.
    // So the first is the wait for late replies to an earlier program's
    // requests: one taken for it is thrown away, and one that comes before
    // the second probe, 0.7 s on, is emptied from the queue as it is sent.
    // One later still is taken for the second only if it comes from this
    // slave, for one register: a drive that answers at this baud rate,
    // which is all the probe asks, as it reads no value.
    master.skipFirstWait();
    std::vector<uint16_t> unused;
    master.ReadRegisters(kDriveSlave, kProbeRegister, 1, unused);
    delay.pause(kProbeReadPause);

    delay.pause(kProbeRepeatPause);
    const ModbusResult result = master.ReadRegisters(kDriveSlave, kProbeRegister, 1, unused);
    delay.pause(kProbeReadPause);
    return result == ModbusResult::MB_SUCCESS ? LoaderResult::NoError : LoaderResult::BslInitError;
}

ModbusResult ResetBMI(ModbusMaster& master) {
    return master.Modbus06Write(kDriveSlave, kRegBootRequest, kBootValue, ModbusMaster::Repeat::Never,
                                ModbusMaster::Answer::MayNotCome);
}

LoaderResult init_ASC_BSL(LoaderLink& link) {
    uint8_t byte = kHandshakeFirst;
    link.port.write(&byte, 1);
    link.delay.pause(kHandshakePause);
    byte = kHandshakeAscMode;
    link.port.write(&byte, 1);
    link.delay.pause(kHandshakePause);
    uint8_t answer = 0;
    return readByte(link.port, answer) && answer == kHandshakeReply ? LoaderResult::NoError
                                                                    : LoaderResult::BslInitError;
}

LoaderResult send_4_length(LoaderLink& link, uint32_t length) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    link.port.write(bytes, sizeof bytes);
    link.delay.pause(kLengthPause);
    uint8_t answer = 0;
    return readByte(link.port, answer) && answer == kEntryAcknowledge ? LoaderResult::NoError
                                                                      : LoaderResult::BslInitError;
}

LoaderResult send_ASCloader(LoaderLink& link, const uint8_t* image, std::size_t count) {
    if (!writeAll(link.port, image, count))
        return LoaderResult::BootcodeError;
    uint8_t answer = 0;
    return readByte(link.port, answer) && answer == kEntryAcknowledge ? LoaderResult::NoError
                                                                      : LoaderResult::BootcodeError;
}

}  // namespace dravolt::bsl
