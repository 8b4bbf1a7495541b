#pragma once
// The lines a link writes to its traffic console: each frame sent and
// received and each repeat, after the time of day. The master hands over
// the frames; the wording is here.

#include "platform/Console.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravolt {

// Traffic-log text: prefix, then each byte as two upper-case hex digits and a blank.
std::string FormatFrameHex(const std::string& prefix, const uint8_t* bytes, std::size_t n);

// "(HH:MM:SS.mmm) " in local time: the one time of day every console line carries.
std::string TrafficTimestamp();
constexpr std::size_t kTrafficTimestampLength = 15;
// Whether the text begins with such a time of day.
bool StartsWithTrafficTimestamp(const std::string& text);

class TrafficLines {
public:
    explicit TrafficLines(Console& console) : console_(console) {}

    // "(HH:MM:SS.mmm) TX:01 03 00 00 00 01 84 0A "
    void sent(const uint8_t* bytes, std::size_t n) { frame("TX:", bytes, n); }
    // The same with "RX:", for the bytes that came.
    void received(const uint8_t* bytes, std::size_t n) { frame("RX:", bytes, n); }
    // "(HH:MM:SS.mmm) Repeat 1 of 3 after Modbus timeout"
    void repeat(int attempt, int retries, const char* after);

    Console& console() { return console_; }

private:
    void frame(const char* prefix, const uint8_t* bytes, std::size_t n);

    Console& console_;
};

}  // namespace dravolt
