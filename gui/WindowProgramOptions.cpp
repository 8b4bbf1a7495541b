#include "gui/WindowProgramOptions.h"

#include <cstdio>
#include <string>

namespace dravolt {

namespace {

struct Option {
    const char* name;
    const char* help;
};
const Option kOptions[] = {
    {"-h, --help", "this text"},
    {"--version", "print the version"},
    {"--man", "print this manual page in roff (the build makes the installed page from it)"},
};

}  // namespace

ManPage windowProgramManPage(const WindowProgram& program) {
    ManPage page{program.name, program.summary, program.version, {"[OPTIONS]"}, program.description, {}};
    ManSection options{"OPTIONS", "", {}};
    for (const auto& option : kOptions)
        options.entries.push_back({option.name, option.help});
    page.sections = {options};
    return page;
}

int windowProgramOptions(const WindowProgram& program, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-h" || word == "--help") {
            std::printf("Usage: %s [OPTIONS]\n%s: %s.\n\n%s\n\nOptions:\n", program.name, program.name, program.summary,
                        program.description);
            for (const auto& option : kOptions)
                std::printf("  %-12s %s\n", option.name, option.help);
            return 0;
        }
        if (word == "--version") {
            std::printf("%s %s\n", program.name, program.version);
            return 0;
        }
        if (word == "--man") {
            std::fputs(renderManPage(windowProgramManPage(program)).c_str(), stdout);
            return 0;
        }
        if (word.rfind("--", 0) == 0) {
            std::fprintf(stderr, "%s: unknown option %s (see %s --help)\n", program.name, word.c_str(), program.name);
            return 2;
        }
    }
    return -1;
}

}  // namespace dravolt
