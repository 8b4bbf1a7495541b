#pragma once
// The computer's name as its system gives it (UTF-8), for records that say
// which station PC did the work; "unknown" when the system gives none.

#include <string>

namespace dravolt {

std::string hostName();

}  // namespace dravolt
