#include "core/station/StationFlash.h"

namespace dravolt::station {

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
    const std::string& recoverLine = setup.recoverCommand;
    settings.recoverHint = "A drive left in its bootstrap loader is reprogrammed with `" + recoverLine + "`.";
    settings.strandedHint = "the drive waits in its bootstrap loader: power it off and on, then run `" + recoverLine +
                            "`";
    return settings;
}

Recovery recoveryOf(const Recipe& recipe, const PortSetup& setup) {
    Recovery recovery;
    recovery.port = setup.link.port;
    recovery.baud = setup.link.serial.baud;
    recovery.adapterEcho = setup.link.serial.adapterEcho;
    recovery.firmwarePath = recipe.firmwarePath;
    recovery.kind = recipe.kind;
    recovery.bootBaud = recipe.bootBaud > 0 ? recipe.bootBaud : setup.link.serial.baud;
    recovery.loaderPath = recipe.loaderPath.empty() ? bsl::defaultLoaderPath() : recipe.loaderPath;
    if (recipe.kind == bsl::FirmwareKind::Ehex)
        recovery.keyFile = recipe.keyFile;
    return recovery;
}

}  // namespace dravolt::station
