// dravolt ehex-encrypt IN.hex OUT.ehex: makes an EHEX file from a HEX file
// with the EHEX key (the same key lookup as flash). OUT is written whole or
// not at all; the key is never printed.

#include "cli/Commands.h"
#include "core/bsl/FirmwareFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace dravolt::cli {

int cmdEhexEncrypt(CliContext& context, const CommandArgs& args) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string* option = context.options.commandOption("--key-file");
    const std::string keyFile =
        bsl::ehexKeyFilePath(option ? *option : std::string(), ec ? "." : exe.parent_path().string());
    bsl::EhexKey key;
    std::string error;
    if (!bsl::loadEhexKey(keyFile, key, error)) {
        context.err.line(error);
        return ExitDrive;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        context.err.line("dravolt: cannot read " + args[0]);
        return ExitDrive;
    }
    const std::string temporary = args[1] + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !bsl::encryptHexToEhex(in, out, key, error) || !out.flush()) {
            std::remove(temporary.c_str());
            context.err.line("dravolt: " + args[0] + ": " + (error.empty() ? "cannot write " + temporary : error));
            return ExitDrive;
        }
    }
    // std::filesystem::rename replaces an existing file on Windows too.
    std::error_code renamed;
    std::filesystem::rename(temporary, args[1], renamed);
    if (renamed) {
        std::remove(temporary.c_str());
        context.err.line("dravolt: cannot write " + args[1]);
        return ExitDrive;
    }
    return ExitOk;
}

}  // namespace dravolt::cli
