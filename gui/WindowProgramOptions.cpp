#include "gui/WindowProgramOptions.h"

#include "core/text/OptionTable.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <string>

namespace dravolt {

namespace {

enum WindowOption : int { kHelp = 1, kVersion, kMan };
const OptionTable kOptions = {
    {"--help", "-h", "", "this text", kHelp},
    {"--version", "", "", "print the version", kVersion},
    {"--man", "", "", "print this manual page in roff (the build makes the installed page from it)", kMan},
};

}  // namespace

ManPage windowProgramManPage(const WindowProgram& program) {
    ManPage page{program.name, program.summary, program.version, {"[OPTIONS]"}, program.description, {}};
    page.sections = {{"OPTIONS", "", optionManEntries(kOptions)}};
    return page;
}

std::optional<int> windowProgramOptions(const WindowProgram& program, int argc, char** argv) {
    // Qt's own arguments (-platform offscreen) are kept as words, for Qt.
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc), {&kOptions},
                                              {.foreignShort = true});
    // The first option answers; parsing stopped at an unknown one.
    if (!parsed.options.empty()) {
        switch (static_cast<WindowOption>(parsed.options.front().row->id)) {
        case kHelp: {
            const std::size_t columns = helpColumns(terminalColumns(stdout));
            std::printf("Usage: %s [OPTIONS]\n%s\n\n%s\n\nOptions:\n%s", program.name,
                        wrapWords(std::string(program.name) + ": " + program.summary + ".", 0, columns).c_str(),
                        wrapWords(program.description, 0, columns).c_str(), optionHelp(kOptions, 12, columns).c_str());
        }
            return 0;
        case kVersion: std::printf("%s %s\n", program.name, program.version); return 0;
        case kMan: std::fputs(renderManPage(windowProgramManPage(program)).c_str(), stdout); return 0;
        }
    }
    if (parsed.problem != OptionProblem::None) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program.name, optionProblemText(parsed).c_str(), program.name);
        return 2;
    }
    return std::nullopt;
}

}  // namespace dravolt
