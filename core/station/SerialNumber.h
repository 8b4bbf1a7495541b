#pragma once
// A unit's serial number as an operator types or scans it, checked where it
// enters: it goes to the screen, the records and a shared database, which
// may refuse it.

#include <string>

namespace dravolt::station {

enum class SerialEntry {
    Taken,    // blanks around it trimmed
    Empty,    // nothing but blanks: no serial number, asked again
    Refused,  // `problem` says why
};

SerialEntry takeSerialNumber(std::string& serial, std::string& problem);

}  // namespace dravolt::station
