// Writes the simulator's ASC loader file: make_test_loader OUT.hex
// The file is written whole or not at all, so a build never leaves half a
// loader behind.

#include "platform/WholeFile.h"
#include "sim/TestLoader.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_loader OUT.hex\n");
        return 2;
    }
    const std::string target = argv[1];
    std::string error;
    if (!dravolt::WriteWholeFile(argv[1], dravolt::sim::testLoaderHex(), error)) {
        std::fprintf(stderr, "make_test_loader: cannot write %s\n", error.c_str());
        return 1;
    }
    return 0;
}
