/*
 * Tests a station's recipe and ports before the first unit, so that a bad file or port is found
 * early. resolveFlashFiles completes the recipe's paths, which checkFlashFiles then tries out by
 * taking one step of a real programming run. The port checks look first at the names and what they
 * stand for, then at whether each port opens. Each check stops at the first problem and describes
 * it in `reason`, except a port named twice, which is returned in `twice`.
 */
#include "core/station/FirstUnitChecks.h"

#include "core/bsl/FirmwareFile.h"
#include "core/link/PortChoice.h"
#include "core/station/StationFlash.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <map>

namespace dravolt::station {

namespace {

// The check's lines after the run's first ("初始化中..."), joined into one.
class CollectedLines final : public Console {
public:
    // The first line is counted but not kept: the lines "A", "B", "C" leave "B C".
    void line(const std::string& text) override {
        if (seen_++ > 0)
            text_ += (text_.empty() ? "" : " ") + text;
    }
    std::string text_;

private:
    int seen_ = 0;
};

// Makes the run's waits return at once, so that the check does not take the time of a real flash.
class NoPause final : public Delay {
public:
    void pause(double) override {}
    void pauseWithEvents(double) override {}
};

}  // namespace

void resolveFlashFiles(Recipe& recipe, const std::string& programFolder) {
    if (recipe.firmwarePath.empty())
        return;
    if (recipe.loaderPath.empty()) {
        std::error_code ec;
        // Made absolute against the working directory of this moment, so the recipe keeps pointing
        // at the same file if that changes later. If this fails, the default path is used as it
        // stands.
        const std::filesystem::path loader = std::filesystem::absolute(pathFromUtf8(bsl::defaultLoaderPath()), ec);
        recipe.loaderPath = ec ? bsl::defaultLoaderPath() : utf8FromPath(loader.lexically_normal());
    }
    if (recipe.kind == bsl::FirmwareKind::Ehex)
        recipe.keyFile = bsl::ehexKeyFilePath(recipe.keyFile, programFolder);
}

// A recipe without firmware has nothing to flash and is Good at once. `reason` is written only on
// Refused.
FirstUnitCheck checkFlashFiles(const Recipe& recipe, const PortSetup& setup, std::string& reason) {
    if (recipe.firmwarePath.empty())
        return FirstUnitCheck::Good;
    // The run's first step, as a unit's: its files first, then the port. The
    // opener here opens nothing, so the step ends at the port when the files
    // are good, and at the file that is not when one is bad.
    CollectedLines lines;
    NoPause noPause;
    bsl::RunObserver quiet;
    bsl::ProgrammingRun run(
        flashSettings(recipe, setup, false),
        [](int, std::string& errorText) -> std::unique_ptr<SerialPort> {
            errorText.clear();
            return nullptr;
        },
        lines, noPause, quiet);
    run.step();
    // Here a port failure is the good outcome: the step got past the files and stopped at the
    // opener that returns no port.
    if (run.portFailed())
        return FirstUnitCheck::Good;
    reason = "the flash cannot start: " + lines.text_ + " (firmware " + recipe.firmwarePath + ", loader " +
             recipe.loaderPath + (recipe.keyFile.empty() ? std::string() : ", key file " + recipe.keyFile) +
             "): mend the file or name another in the recipe's [firmware]";
    return FirstUnitCheck::Refused;
}

FirstUnitCheck checkStationPorts(const Recipe& recipe, const std::vector<std::string>& ports, int baud,
                                 std::string& reason, PortTwice& twice) {
    std::map<std::string, std::string> named;  // identity -> the name it was first given as
    for (const std::string& text : ports) {
        const PortChoice port = parsePortChoice(text);
        // A boot-baud of 0 or one equal to `baud` needs no change of speed and passes. With `baud`
        // 19200 and boot-baud 115200, a raw-TCP port is refused.
        if (!recipe.firmwarePath.empty() && port.network == NetworkKind::Tcp && recipe.bootBaud > 0 &&
            recipe.bootBaud != baud) {
            reason = text + ": a raw-TCP serial server keeps its own baud rate, so the recipe's boot-baud " +
                     std::to_string(recipe.bootBaud) + " cannot be set: flash through rfc2217:HOST:PORT, or leave " +
                     "boot-baud out of " + recipe.path;
            return FirstUnitCheck::Refused;
        }
        std::string problem;
        const std::string identity = portIdentity(port, problem);
        // An empty identity means the port could not be identified, and `problem` says why.
        if (identity.empty()) {
            reason = text + ": " + problem;
            return FirstUnitCheck::Refused;
        }
        // emplace leaves an existing entry alone, so the map keeps the name given first. If the
        // third port has the first one's identity, `twice` holds the first name, the third name
        // and that identity.
        const auto [first, added] = named.emplace(identity, text);
        if (!added) {
            twice = {first->second, text, identity};
            return FirstUnitCheck::PortTwice;
        }
    }
    return FirstUnitCheck::Good;
}

FirstUnitCheck checkPortsOpen(const std::vector<std::string>& ports, const SerialSettings& serial,
                              double timeoutSeconds, std::string& reason) {
    // The result of each opening lives only as long as the condition, so nothing is kept for the
    // run. An empty list is Good.
    for (const std::string& port : ports)
        if (!openLinkPort(parsePortChoice(port), serial, timeoutSeconds, reason))
            return FirstUnitCheck::Refused;
    return FirstUnitCheck::Good;
}

}  // namespace dravolt::station
