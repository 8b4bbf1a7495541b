#include "core/modbus/TrafficLines.h"

#include "platform/CalendarTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace dravolt {

std::string FormatFrameHex(const std::string& prefix, const uint8_t* bytes, std::size_t n) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = prefix;
    text.reserve(prefix.size() + 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
        text += ' ';
    }
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string TrafficTimestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = localCalendar(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "(%02d:%02d:%02d.%03d) ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

bool StartsWithTrafficTimestamp(const std::string& text) {
    static constexpr char kForm[] = "(00:00:00.000) ";  // 0: a digit
    static_assert(sizeof kForm - 1 == kTrafficTimestampLength);
    if (text.size() < kTrafficTimestampLength)
        return false;
    for (std::size_t i = 0; i < kTrafficTimestampLength; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == '0' ? !digit : text[i] != kForm[i])
            return false;
    }
    return true;
}

void TrafficLines::frame(const char* prefix, const uint8_t* bytes, std::size_t n) {
    console_.line(TrafficTimestamp() + FormatFrameHex(prefix, bytes, n));
}

void TrafficLines::repeat(int attempt, int retries, const char* after) {
    console_.line(TrafficTimestamp() + "Repeat " + std::to_string(attempt) + " of " + std::to_string(retries) +
                  " after " + after);
}

}  // namespace dravolt
