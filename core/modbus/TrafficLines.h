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

// "(HH:MM:SS.mmm) " in local time; with stripHourZero the hour has no leading zero.
std::string TrafficTimestamp(bool stripHourZero = false);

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
