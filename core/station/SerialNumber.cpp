#include "core/station/SerialNumber.h"

#include "core/text/Utf8Text.h"

namespace dravolt::station {

SerialEntry takeSerialNumber(std::string& serial, std::string& problem) {
    const auto first = serial.find_first_not_of(" \t");
    if (first == std::string::npos)
        return SerialEntry::Empty;
    serial = serial.substr(first, serial.find_last_not_of(" \t") - first + 1);
    problem = plainTextProblem(serial);
    return problem.empty() ? SerialEntry::Taken : SerialEntry::Refused;
}

}  // namespace dravolt::station
