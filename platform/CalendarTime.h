#pragma once
// The calendar fields of a moment, in UTC or in local time. The C library's
// thread-safe forms are spelled differently on Windows.

#include <ctime>

namespace dravolt {

inline std::tm utcCalendar(std::time_t seconds) {
    std::tm fields{};
#ifdef _WIN32
    gmtime_s(&fields, &seconds);
#else
    gmtime_r(&seconds, &fields);
#endif
    return fields;
}

inline std::tm localCalendar(std::time_t seconds) {
    std::tm fields{};
#ifdef _WIN32
    localtime_s(&fields, &seconds);
#else
    localtime_r(&seconds, &fields);
#endif
    return fields;
}

}  // namespace dravolt
