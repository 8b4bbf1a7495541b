#include "platform/serial/EchoPort.h"

#include <algorithm>
#include <vector>

namespace dravolt {

int EchoPort::write(const uint8_t* data, std::size_t count) {
    const int written = inner_->write(data, count);
    if (!on_ || written <= 0)
        return written;
    std::vector<uint8_t> echo(static_cast<std::size_t>(written));
    const int heard = inner_->read(echo.data(), echo.size());
    if (heard < 0)
        return kWritePortError;
    if (static_cast<std::size_t>(heard) < echo.size())
        return kWriteEchoMissing;
    return std::equal(echo.begin(), echo.end(), data) ? written : kWriteEchoDiffers;
}

SerialSettings EchoPort::settings() const {
    SerialSettings settings = inner_->settings();
    settings.adapterEcho = on_;
    return settings;
}

std::unique_ptr<SerialPort> withAdapterEcho(std::unique_ptr<SerialPort> port, const SerialSettings& settings) {
    if (!port || !settings.adapterEcho)
        return port;
    return std::make_unique<EchoPort>(std::move(port));
}

}  // namespace dravolt
