// Any settings text parses, answers look-ups and survives a store and a
// write-back: the text read back parses to the same sections and values.

#include "core/settings/IniFile.h"

#include <cstdlib>
#include <string>

using namespace dravolt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniFile ini;
    ini.parse(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t s = 0; s < ini.sectionCount(); ++s)
        for (const auto& key : ini.keyNames(s))
            (void)ini.intValue(s, key);
    ini.putInt("ComPort", "ComBaud", 38400);
    ini.putUInt("Language", "Lang", 1033);

    IniFile again;
    again.parse(ini.text());
    if (again.intValue("ComPort", "ComBaud") != 38400 || again.intValue("Language", "Lang") != 1033)
        std::abort();
    if (again.text() != ini.text())
        std::abort();
    return 0;
}
