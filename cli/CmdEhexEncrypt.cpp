// dravolt ehex-encrypt IN.hex OUT.ehex: makes an EHEX file from a HEX file
// with the EHEX key (the same key lookup as flash). OUT is written whole or
// not at all; the key is never printed.

#include "cli/Commands.h"
#include "core/bsl/FirmwareFile.h"
#include "platform/ProcessText.h"
#include "platform/Utf8Path.h"
#include "platform/WholeFile.h"

#include <fstream>
#include <sstream>

namespace dravolt::cli {

int cmdEhexEncrypt(CliContext& context, const CommandArgs& args) {
    const std::string* option = context.options.commandOption(CommandOption::KeyFile);
    const std::string keyFile = bsl::ehexKeyFilePath(option ? *option : std::string(), programFolder());
    bsl::EhexKey key;
    std::string error;
    if (!bsl::loadEhexKey(keyFile, key, error)) {
        context.err.line(error);
        return ExitDrive;
    }
    std::ifstream in = openInputFile(args[0]);
    if (!in) {
        context.err.line("dravolt: cannot read " + args[0]);
        return ExitDrive;
    }
    std::ostringstream out;
    if (bsl::encryptHexToEhex(in, out, key, error) != bsl::EhexWriteResult::Written) {
        context.err.line("dravolt: " + args[0] + ": " + error);
        return ExitDrive;
    }
    if (!WriteWholeFile(args[1], out.str(), error)) {
        context.err.line("dravolt: cannot write " + error);
        return ExitDrive;
    }
    return ExitOk;
}

}  // namespace dravolt::cli
