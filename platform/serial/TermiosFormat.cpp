#include "platform/serial/TermiosFormat.h"

namespace dravolt {

namespace {
struct Rate {
    int baud;
    speed_t speed;
};
constexpr Rate kRates[] = {
    {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};
}  // namespace

speed_t baudConstant(int baud) {
    for (const auto& rate : kRates)
        if (rate.baud == baud)
            return rate.speed;
    return 0;
}

int baudRate(speed_t speed) {
    for (const auto& rate : kRates)
        if (rate.speed == speed)
            return rate.baud;
    return 0;
}

}  // namespace dravolt
