// dravolt params get|put|show|diff: all parameter registers, parameter files
// and their comparison, through the same transfers, file code and comparison
// as the configurator's parameter windows.

#include "cli/Commands.h"
#include "cli/ParamPrint.h"
#include "cli/ProgressBar.h"
#include "core/params/ParamCompare.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamFileCheck.h"
#include "core/params/ParamTransfer.h"

#include <cstdio>

namespace dravolt::cli {

namespace {

// The drive's transfers for this run: messages to stderr, to the link's slave
// (--slave).
struct DriveSession {
    explicit DriveSession(CliContext& context) : context(context) {}

    bool open() {
        link = context.link();
        if (!link)
            return false;
        table = std::make_unique<ParamTable>(link->image());
        transfer = std::make_unique<ParamTransfer>(*link, *table);
        transfer->messages = &context.err;
        transfer->progress = &progress;
        return true;
    }
    // Opens the port: ExitOk, else the exit code.
    int openPort() {
        if (context.options.port.empty())
            return context.usageError("--port is needed");
        return open() ? ExitOk : ExitPort;
    }
    // Opens the port and reads all parameters: ExitOk, else the exit code
    // (`readFailed` when the drive does not answer).
    int openAndRead(int readFailed) {
        if (const int exit = openPort(); exit != ExitOk)
            return exit;
        return transfer->ReadAllPara() == TransferResult::Done ? ExitOk : readFailed;
    }
    CliContext& context;
    DriveLink* link = nullptr;
    std::unique_ptr<ParamTable> table;
    std::unique_ptr<ParamTransfer> transfer;
    ProgressBar progress{stderr, ProgressBar::AtEnd::Cleared};
};

// The command's options: -o FILE, --format table|csv|json, --drive.
struct ParamsOptions {
    std::string output;
    std::string format = "table";
    bool formatGiven = false;
    bool drive = false;
    bool verify = false;
    bool defaults = false;
    bool force = false;
    bool dryRun = false;
};

// Reads and checks a parameter file for showing or comparing: false, after
// the check's message went to stderr, when it is no parameter set. Values out
// of range are shown, so they are only told.
bool readFile(CliContext& context, const std::string& path, ParamWords& words) {
    const ParamFileCheck file = ReadCheckedParamFile(path);
    if (!file.wellFormed()) {
        context.err.line("dravolt: " + file.problemText());
        return false;
    }
    if (!file.outOfRange.empty())
        context.err.line("dravolt: warning: " + file.problemText());
    file.applyTo(words.data());
    return true;
}

int paramsGet(CliContext& context, const CommandArgs& args, const ParamsOptions& options) {
    if (args.size() != 1)
        return context.usageError("usage: dravolt params get [-o FILE]");
    DriveSession drive(context);
    if (const int exit = drive.openAndRead(ExitDrive); exit != ExitOk)
        return exit;
    const ParamWords words = ImageParamWords(drive.link->image());
    if (!options.output.empty()) {
        ParamFileResult saved = WriteParamFile(options.output, words.data());
        if (!saved.ok) {
            context.err.line("dravolt: cannot write " + saved.error);
            return ExitFile;
        }
        if (!options.formatGiven)
            return ExitOk;
    }
    printParamSet(context.data, options.format, words);
    return ExitOk;
}

// The file is checked whole before the port is opened; the drive is read
// first, so that the registers a CSV or JSON file does not give keep the
// drive's values, as they keep the image's in the configurator.
int paramsPut(CliContext& context, const CommandArgs& args, const ParamsOptions& options) {
    if (args.size() != 2)
        return context.usageError("usage: dravolt params put FILE [--verify] [--force] [--dry-run]");
    const ParamFileCheck file = ReadCheckedParamFile(args[1]);
    if (!file.wellFormed()) {
        context.err.line("dravolt: " + file.problemText());
        return ExitFile;
    }
    if (!file.outOfRange.empty()) {
        if (!options.force && !options.dryRun) {
            context.err.line("dravolt: " + file.problemText());
            context.err.line("dravolt: nothing was sent; --force sends values outside their ranges");
            return ExitFile;
        }
        context.err.line("dravolt: warning: " + file.problemText());
    }
    DriveSession drive(context);
    if (const int exit = drive.openPort(); exit != ExitOk)
        return exit;
    int dryRunExit = ExitOk;
    std::string reason;
    const LoadResult result = drive.transfer->loadOver(
        file,
        [&](const ParamWords& before, const ParamWords& next, bool) {
            if (!options.dryRun)
                return true;
            const std::vector<ParamChange> changes = ParamDownloadChanges(before, next);
            printParamChanges(context.data, options.format, changes);
            dryRunExit = changes.empty() ? ExitOk : 1;
            return false;
        },
        reason);
    if (result == LoadResult::Declined)
        return dryRunExit;
    if (result != LoadResult::Done)
        return ExitDrive;
    if (!options.verify)
        return ExitOk;
    // A drive may answer a write and still keep its old value (a value it
    // rejects silently): only reading back shows what landed.
    const ParamWords written = ImageParamWords(drive.link->image());
    if (drive.transfer->ReadAllPara() != TransferResult::Done)
        return ExitDrive;
    const ParamWords read = ImageParamWords(drive.link->image());
    const std::vector<int> mismatches = ParamWriteMismatches(written, read);
    for (int reg : mismatches) {
        const auto i = static_cast<std::size_t>(reg);
        context.out.line(std::to_string(reg) + " " + ParamMap()[i].name + " wrote " + std::to_string(written[i]) +
                         " read " + std::to_string(read[i]));
    }
    return mismatches.empty() ? ExitOk : ExitDrive;
}

int paramsShow(CliContext& context, const CommandArgs& args, const ParamsOptions& options) {
    if (args.size() != 2)
        return context.usageError("usage: dravolt params show FILE");
    ParamWords words{};
    if (!readFile(context, args[1], words))
        return ExitFile;
    printParamSet(context.data, options.format, words);
    return ExitOk;
}

// All parameters of the drive, for a comparison; a failed read has the
// comparison's own exit code, apart from "the files differ".
int readDriveForDiff(CliContext& context, ParamWords& words) {
    DriveSession drive(context);
    const int exit = drive.openAndRead(ExitDiffDrive);
    if (exit == ExitOk)
        words = ImageParamWords(drive.link->image());
    return exit;
}

// The parameters of a file or of the drive that differ from their defaults.
int paramsDefaults(CliContext& context, const CommandArgs& args, const ParamsOptions& options) {
    if (args.size() != (options.drive ? 1u : 2u))
        return context.usageError("usage: dravolt params diff A --defaults | dravolt params diff --drive --defaults");
    ParamWords words{};
    if (options.drive) {
        if (const int exit = readDriveForDiff(context, words); exit != ExitOk)
            return exit;
    } else if (!readFile(context, args[1], words)) {
        return ExitFile;
    }
    const std::vector<int> rows = ParamDefaultDiffRows(words);
    printParamRows(context.data, options.format, words, rows);
    return rows.empty() ? ExitOk : 1;
}

int paramsDiff(CliContext& context, const CommandArgs& args, const ParamsOptions& options) {
    if (options.defaults)
        return paramsDefaults(context, args, options);
    const bool withDrive = options.drive;
    if (args.size() != (withDrive ? 2u : 3u))
        return context.usageError("usage: dravolt params diff A [B | --drive]");
    ParamComparison comparison;
    if (!readFile(context, args[1], comparison.File1Value))
        return ExitFile;
    ParamWords other{};
    if (withDrive) {
        if (const int exit = readDriveForDiff(context, other); exit != ExitOk)
            return exit;
    } else {
        if (!readFile(context, args[2], comparison.File2Value))
            return ExitFile;
        other = comparison.File2Value;
    }
    comparison.compare(other);
    printParamDiff(context.data, options.format, comparison.File1Value, other, comparison.DiffRow,
                   withDrive ? "drive" : "b");
    return comparison.DiffCount() == 0 ? ExitOk : 1;
}

}  // namespace

int cmdParams(CliContext& context, const CommandArgs& args) {
    ParamsOptions options;
    if (const std::string* output = context.options.commandOption(CommandOption::Output))
        options.output = *output;
    if (const std::string* format = context.options.commandOption(CommandOption::Format)) {
        if (*format != "table" && *format != "csv" && *format != "json")
            return context.usageError("--format is table, csv or json, not " + *format);
        options.format = *format;
        options.formatGiven = true;
    }
    options.drive = context.options.commandOption(CommandOption::Drive) != nullptr;
    options.verify = context.options.commandOption(CommandOption::Verify) != nullptr;
    options.defaults = context.options.commandOption(CommandOption::Defaults) != nullptr;
    options.force = context.options.commandOption(CommandOption::Force) != nullptr;
    options.dryRun = context.options.commandOption(CommandOption::DryRun) != nullptr;

    const std::string& sub = args[0];
    if (sub == "get")
        return paramsGet(context, args, options);
    if (sub == "put")
        return paramsPut(context, args, options);
    if (sub == "show")
        return paramsShow(context, args, options);
    if (sub == "diff")
        return paramsDiff(context, args, options);
    return context.usageError("params needs get, put, show or diff, not " + sub);
}

}  // namespace dravolt::cli
