// Writes the simulator's ASC loader file: make_test_loader OUT.hex
// The file is written beside the target and renamed, so a build never leaves
// half a loader behind.

#include "sim/TestLoader.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_loader OUT.hex\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << dravolt::sim::testLoaderHex();
        if (!out.flush()) {
            std::fprintf(stderr, "make_test_loader: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror("make_test_loader: rename");
        return 1;
    }
    return 0;
}
