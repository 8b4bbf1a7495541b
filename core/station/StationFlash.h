#pragma once
// The station's flash step as the programming run takes it: the recipe's
// files and rates for one port, and what brings back a drive a run left in
// its bootstrap loader.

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

// What reprograms a drive left in its bootstrap loader on the port, for a
// face to write as its own command (PortSetup::recoverCommand): the files as
// resolved, the loader's default named.
struct Recovery {
    std::string port;
    int baud = 0;
    bool adapterEcho = false;
    std::string firmwarePath;
    bsl::FirmwareKind kind = bsl::FirmwareKind::Hex;
    int bootBaud = 0;
    std::string loaderPath;
    std::string keyFile;  // EHEX only; empty otherwise
};
Recovery recoveryOf(const Recipe& recipe, const PortSetup& setup);

}  // namespace dravolt::station
