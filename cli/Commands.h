#pragma once
// Handlers of dravolt's commands, one file each; their rows are in the
// command table of main.cpp. A handler gets the arguments after the command
// name, already counted against the table, and returns an Exit code.

#include "cli/CliContext.h"

namespace dravolt::cli {

int cmdRead(CliContext& context, const CommandArgs& args);             // CmdRead.cpp
int cmdWrite(CliContext& context, const CommandArgs& args);            // CmdWrite.cpp
int cmdStatus(CliContext& context, const CommandArgs& args);           // CmdStatus.cpp
int cmdProfile(CliContext& context, const CommandArgs& args);          // CmdProfile.cpp
int cmdParams(CliContext& context, const CommandArgs& args);           // CmdParams.cpp
int cmdSaveEeprom(CliContext& context, const CommandArgs& args);       // CmdDriveCommands.cpp
int cmdRestoreDefaults(CliContext& context, const CommandArgs& args);  // CmdDriveCommands.cpp
int cmdFlash(CliContext& context, const CommandArgs& args);            // CmdFlash.cpp
int cmdEhexEncrypt(CliContext& context, const CommandArgs& args);      // CmdEhexEncrypt.cpp
int cmdScan(CliContext& context, const CommandArgs& args);             // CmdScan.cpp
int cmdPorts(CliContext& context, const CommandArgs& args);            // CmdPorts.cpp
int cmdRecords(CliContext& context, const CommandArgs& args);          // CmdRecords.cpp
int cmdStation(CliContext& context, const CommandArgs& args);          // CmdStation.cpp

}  // namespace dravolt::cli
