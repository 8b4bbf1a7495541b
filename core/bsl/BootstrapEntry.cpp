// From the running drive firmware into the chip's bootstrap loader, and the
// ASC loader into its RAM.

#include "core/bsl/LoaderClient.h"

namespace dravolt::bsl {

namespace {

bool writeAll(SerialPort& port, const uint8_t* bytes, std::size_t count) {
    return port.write(bytes, count) == static_cast<int>(count);
}

// One byte of answer; false when nothing came within the time-out.
bool readByte(SerialPort& port, uint8_t& byte) { return port.read(&byte, 1) == 1; }

}  // namespace

uint8_t PingToDrv(LoaderLink& link) {
    uint8_t reply[kProbeReplySize];
    // The first probe may meet a line that is still settling; only the second counts.
    link.port.write(kProbeRequest.data(), kProbeRequest.size());
    link.delay.pause(kProbeReadPause);
    link.port.read(reply, sizeof reply);

    link.delay.pause(kProbeRepeatPause);
    link.port.write(kProbeRequest.data(), kProbeRequest.size());
    link.delay.pause(kProbeReadPause);
    int got = link.port.read(reply, sizeof reply);
    return got == static_cast<int>(kProbeReplySize) ? kNoError : kBslInitError;
}

void ResetBMI(LoaderLink& link) { link.port.write(kBootRequest.data(), kBootRequest.size()); }

uint8_t init_ASC_BSL(LoaderLink& link) {
    uint8_t byte = kHandshakeFirst;
    link.port.write(&byte, 1);
    link.delay.pause(kHandshakePause);
    byte = kHandshakeAscMode;
    link.port.write(&byte, 1);
    link.delay.pause(kHandshakePause);
    uint8_t answer = 0;
    return readByte(link.port, answer) && answer == kHandshakeReply ? kNoError : kBslInitError;
}

uint8_t send_4_length(LoaderLink& link, uint32_t length) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    link.port.write(bytes, sizeof bytes);
    link.delay.pause(kLengthPause);
    uint8_t answer = 0;
    return readByte(link.port, answer) && answer == kEntryAcknowledge ? kNoError : kBslInitError;
}

uint8_t send_ASCloader(LoaderLink& link, const uint8_t* image, std::size_t count) {
    if (!writeAll(link.port, image, count))
        return kBootcodeError;
    uint8_t answer = 0;
    return readByte(link.port, answer) && answer == kEntryAcknowledge ? kNoError : kBootcodeError;
}

}  // namespace dravolt::bsl
