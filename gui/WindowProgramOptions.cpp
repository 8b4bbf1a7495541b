#include "gui/WindowProgramOptions.h"

#include "core/text/OptionTable.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <string>

namespace dravolt {

namespace {

enum WindowOption : int { kHelp = 1, kVersion, kMan, kPort };
const OptionTable kOptions = {
    {"--help", "-h", "", "this text", kHelp},
    {"--version", "", "", "print the version", kVersion},
    {"--man", "", "", "print this manual page in roff (the build makes the installed page from it)", kMan},
};
const OptionTable kPortOption = {
    {"--port", "", "PORT",
     "start with PORT in the port field: a number, a device path, serial:TEXT, tcp:HOST:PORT or rfc2217:HOST:PORT "
     "(the configurator passes the port it was using)",
     kPort},
};

OptionTable optionsOf(const WindowProgram& program) {
    OptionTable table = kOptions;
    if (program.takesPort)
        table.insert(table.end(), kPortOption.begin(), kPortOption.end());
    return table;
}

}  // namespace

ManPage windowProgramManPage(const WindowProgram& program) {
    ManPage page{program.name, program.summary, program.version, {"[OPTIONS]"}, program.description, {}};
    page.sections = {{"OPTIONS", "", optionManEntries(optionsOf(program))}};
    return page;
}

std::optional<int> windowProgramOptions(const WindowProgram& program, int argc, char** argv,
                                        WindowStartOptions& start) {
    const OptionTable options = optionsOf(program);
    // Qt's own arguments (-platform offscreen) are kept as words, for Qt.
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc), {&options},
                                              {.foreignShort = true});
    // The first of --help, --version and --man answers; parsing stopped at an unknown option.
    for (const OptionUse& use : parsed.options) {
        switch (static_cast<WindowOption>(use.row->id)) {
        case kHelp: {
            const std::size_t columns = helpColumns(terminalColumns(stdout));
            std::printf("Usage: %s [OPTIONS]\n%s\n\n%s\n\nOptions:\n%s", program.name,
                        wrapWords(std::string(program.name) + ": " + program.summary + ".", 0, columns).c_str(),
                        wrapWords(program.description, 0, columns).c_str(), optionHelp(options, 12, columns).c_str());
            return 0;
        }
        case kVersion: std::printf("%s %s\n", program.name, program.version); return 0;
        case kMan: std::fputs(renderManPage(windowProgramManPage(program)).c_str(), stdout); return 0;
        case kPort: start.port = use.value(); break;
        }
    }
    if (parsed.problem != OptionProblem::None) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program.name, optionProblemText(parsed).c_str(), program.name);
        return 2;
    }
    return std::nullopt;
}

}  // namespace dravolt
