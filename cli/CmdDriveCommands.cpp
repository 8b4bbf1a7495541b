// dravolt save-eeprom, dravolt restore-defaults: the drive's two commands,
// then all parameters read back, as the parameter window's buttons do.

#include "cli/Commands.h"
#include "core/params/ParamTransfer.h"

namespace dravolt::cli {

namespace {
int driveCommand(CliContext& context, DriveCommand command) {
    DriveLink* link = context.link();
    if (!link)
        return ExitPort;
    ParamTable table(link->image());
    ParamTransfer transfer(*link, table);
    transfer.messages = &context.err;
    const TransferResult result = transfer.EEPROM_CB(command);
    if (result == TransferResult::ReadBackFailed)
        context.err.line(
            "dravolt: the command was sent, but the parameters could not be read back after it: "
            "not confirmed.");
    return result == TransferResult::Done ? ExitOk : ExitDrive;
}
}  // namespace

int cmdSaveEeprom(CliContext& context, const CommandArgs&) { return driveCommand(context, DriveCommand::SaveToDriver); }

int cmdRestoreDefaults(CliContext& context, const CommandArgs&) {
    return driveCommand(context, DriveCommand::RestoreToDefault);
}

}  // namespace dravolt::cli
