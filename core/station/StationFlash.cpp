#include "core/station/StationFlash.h"

#include <cctype>
#include <string_view>

namespace dravolt::station {

namespace {

// A word as a shell takes it back: left alone when it holds nothing a shell
// would act on, quoted otherwise.
std::string shellWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        if (!(std::isalnum(static_cast<unsigned char>(c)) ||
              std::string_view("_./:@%+=,-").find(c) != std::string_view::npos))
            plain = false;
    if (plain)
        return word;
#ifdef _WIN32
    return "\"" + word + "\"";  // cmd and PowerShell: a path holds no double quote
#else
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

}  // namespace

bsl::RunSettings flashSettings(const Recipe& recipe, const PortSetup& setup, bool recover) {
    bsl::RunSettings settings;
    settings.driveBaud = setup.link.serial.baud;
    settings.bootBaud = recipe.bootBaud > 0 ? recipe.bootBaud : setup.link.serial.baud;
    settings.firmwarePath = recipe.firmwarePath;
    settings.kind = recipe.kind;
    if (!recipe.loaderPath.empty())
        settings.loaderPath = recipe.loaderPath;
    settings.keyFile = recipe.keyFile;
    settings.adapterEcho = setup.link.serial.adapterEcho;
    settings.echoHint = setup.link.echoHint;
    settings.protectionRetries = kStationProtectionRetries;
    settings.recover = recover;
    const std::string recoverLine = recoverCommand(recipe, setup);
    settings.recoverHint = "A drive left in its bootstrap loader is reprogrammed with `" + recoverLine + "`.";
    settings.strandedHint = "the drive waits in its bootstrap loader: power it off and on, then run `" + recoverLine +
                            "`";
    return settings;
}

std::string recoverCommand(const Recipe& recipe, const PortSetup& setup) {
    const std::string loader = recipe.loaderPath.empty() ? bsl::defaultLoaderPath() : recipe.loaderPath;
    const bool ehex = recipe.kind == bsl::FirmwareKind::Ehex;
    const int bootBaud = recipe.bootBaud > 0 ? recipe.bootBaud : setup.link.serial.baud;
    std::string line = "dravolt --port " + shellWord(setup.link.port) + " --baud " +
                       std::to_string(setup.link.serial.baud) + (setup.link.serial.adapterEcho ? " --echo" : "") +
                       " flash " + shellWord(recipe.firmwarePath) + (ehex ? " --kind ehex" : " --kind hex") +
                       " --boot-baud " + std::to_string(bootBaud) + " --loader " + shellWord(loader);
    if (ehex && !recipe.keyFile.empty())
        line += " --key-file " + shellWord(recipe.keyFile);
    return line + " --recover";
}

}  // namespace dravolt::station
