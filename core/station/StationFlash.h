#pragma once
// The station's flash step as the programming run takes it: the recipe's
// files and rates for one port, and the command line that brings back a
// drive a run left in its bootstrap loader, written out whole so that it
// runs as printed from any folder.

#include "core/bsl/ProgrammingRun.h"
#include "core/station/Recipe.h"
#include "core/station/StationRun.h"

#include <string>

namespace dravolt::station {

// A chip that stays protected fails its unit after this many repeats: the
// line must go on.
constexpr int kStationProtectionRetries = 20;

// The run's settings for the recipe on the port; `recover` for a drive that
// waits in its bootstrap loader already.
bsl::RunSettings flashSettings(const Recipe& recipe, const PortSetup& setup, bool recover);

// "dravolt --port P --baud B flash FIRMWARE --kind hex --boot-baud N --loader
// LOADER --recover" (--key-file for EHEX, --echo for an echoing adapter),
// each word quoted for the shell where it needs it.
std::string recoverCommand(const Recipe& recipe, const PortSetup& setup);

}  // namespace dravolt::station
