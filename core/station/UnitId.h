#pragma once
// The identifier of a unit on the line: made when the unit starts, unique on
// every station PC without asking anyone (two PCs made from one image share
// a host name, and their clocks may agree to the millisecond).

#include <string>

namespace dravolt::station {

// A random UUID (version 4, RFC 9562) in its lower-case text form
// ("0b6f4f9e-3c1d-4e8a-9b2f-5d6c7e8f9a0b"); empty when the system's random
// source gave nothing, which the records refuse.
std::string newUnitId();

}  // namespace dravolt::station
