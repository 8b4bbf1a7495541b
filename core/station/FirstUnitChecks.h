#pragma once
// What the station judges before its first unit, with no drive touched:
// everything a unit would otherwise find wrong only when it is there (the
// flash's files, the ports). Each check gives one line for the user.

#include "core/station/Recipe.h"
#include "core/station/StationRun.h"

#include <string>
#include <vector>

namespace dravolt::station {

// Names the files the flash would look up at each unit: the loader (the
// flash command's default when the recipe names none), made absolute, and for
// EHEX the key file (as `flash` finds it: --key-file, DRAVOLT_EHEX_KEY_FILE,
// ehex.key beside the program). The runs and the recovery line then name the
// same files wherever they are started.
void resolveFlashFiles(Recipe& recipe, const std::string& programFolder);

// What a check before the first unit came to.
enum class FirstUnitCheck {
    Good,
    Refused,    // one line in `reason` says why
    PortTwice,  // two of the names given are one port: PortTwice says which
};

// Two names of one port, as they were given, and the port they both name.
struct PortTwice {
    std::string first;
    std::string second;
    std::string identity;
};

// Reads and checks the key, the firmware and the loader as a unit's flash
// does, without opening a port; Refused with the flash's own lines in `reason`.
FirstUnitCheck checkFlashFiles(const Recipe& recipe, const PortSetup& setup, std::string& reason);

// Each port named once, whatever the name (a number, a device, a by-id link,
// a serial number), and no bootstrap baud rate on a raw-TCP server, whose
// rate is its own: Refused with one line in `reason`, or PortTwice.
FirstUnitCheck checkStationPorts(const Recipe& recipe, const std::vector<std::string>& ports, int baud,
                                 std::string& reason, PortTwice& twice);

// Each port opened once and let go again, as a unit's steps open it: Refused
// with the port's own line in `reason` (it names the port).
FirstUnitCheck checkPortsOpen(const std::vector<std::string>& ports, const SerialSettings& serial,
                              double timeoutSeconds, std::string& reason);

}  // namespace dravolt::station
