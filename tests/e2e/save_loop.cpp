// save_loop MODE FILE: saves FILE over and over, in turns with two different
// contents, until it is killed. MODE is "params" (a parameter file of the
// register image) or "settings" (the settings file). After the first save it
// prints "ready" on stdout. The nothing-lost test kills it in the middle of
// a save and then reads what is left at FILE.
//
// The two contents differ in every word and in length (one holds 0x0A
// bytes), so any mix or truncation of them is told apart from either.

#include "core/params/ParamFile.h"
#include "core/settings/IniFile.h"
#include "tests/e2e/SaveLoopContents.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "params") != 0 && std::strcmp(argv[1], "settings") != 0)) {
        std::fputs("usage: save_loop params|settings FILE\n", stderr);
        return 2;
    }
    const bool params = std::strcmp(argv[1], "params") == 0;
    const std::string path = argv[2];
    const auto imageA = saveloop::paramImage(0);
    const auto imageB = saveloop::paramImage(1);
    dravolt::IniFile settingsA;
    settingsA.parse(saveloop::settingsText(0));
    dravolt::IniFile settingsB;
    settingsB.parse(saveloop::settingsText(1));

    for (unsigned long round = 0;; ++round) {
        const bool second = round % 2 == 1;
        bool ok = params ? dravolt::WriteParamFile(path, (second ? imageB : imageA).data()).ok
                         : (second ? settingsB : settingsA).writeToFile(path);
        if (!ok) {
            std::fprintf(stderr, "save_loop: cannot save %s\n", path.c_str());
            return 1;
        }
        if (round == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
