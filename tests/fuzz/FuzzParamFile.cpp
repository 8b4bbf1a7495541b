// Any bytes are judged as a parameter file without harm: a register image is
// taken exactly when a plain reading of its rules says so, with the same
// words, and is what a save of them writes; a CSV or JSON set taken holds
// every table row; anything else is refused with one message naming it. The
// bytes in memory and the file on disk are judged alike.

#include "core/params/ParamFile.h"
#include "core/params/ParamFileCheck.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dravolt;

namespace {
constexpr uint16_t kUntouched = 0xA5C3;

// One scratch file per fuzzing process, removed at exit. In memory where
// possible: rewriting a file on disk for every input costs a flush each.
struct Scratch {
    std::string path;
    Scratch() {
        for (const char* folder : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(folder) + "/fuzz_param_file.XXXXXX";
            int fd = ::mkstemp(name.data());
            if (fd >= 0) {
                ::close(fd);
                path = name;
                return;
            }
        }
        std::abort();
    }
    ~Scratch() { ::unlink(path.c_str()); }
};

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
}

// The structure read plainly: every 0x0A after a 0x0D, whose pairs give 400 data bytes.
bool plainStructure(const uint8_t* stored, size_t size, std::vector<uint8_t>& data) {
    data.clear();
    for (size_t k = 0; k < size; ++k) {
        if (stored[k] == 0x0A && (k == 0 || stored[k - 1] != 0x0D))
            return false;
        if (stored[k] == 0x0D && k + 1 < size && stored[k + 1] == 0x0A)
            continue;
        data.push_back(stored[k]);
    }
    return data.size() == kParamDataBytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    writeFile(scratch.path, data, size);

    const std::vector<uint8_t> bytes(data, data + size);
    const ParamFileCheck check = CheckParamFileBytes(bytes, "fuzz");
    // The file on disk, opened and read whole, is judged the same.
    const ParamFileCheck fromDisk = ReadCheckedParamFile(scratch.path);
    if (fromDisk.faults != check.faults || fromDisk.outOfRange != check.outOfRange || fromDisk.words != check.words)
        std::abort();

    std::vector<uint8_t> plain;
    const bool image = plainStructure(data, size, plain);
    if (image != (check.kind == ParamFileKind::Image && check.wellFormed()))
        std::abort();
    if (image) {
        for (size_t i = 0; i < kParamCount; ++i)
            if (check.words[i] != static_cast<uint16_t>(plain[2 * i] | plain[2 * i + 1] << 8) || !check.given[i])
                std::abort();
        // Such a file is exactly what a save of its words writes.
        if (EncodeParamFile(check.words.data()) != bytes)
            std::abort();
    }
    if (check.wellFormed()) {
        // A set given as text holds every table row.
        for (int reg : ParamRows(0, static_cast<int>(kParamCount)))
            if (!check.given[static_cast<size_t>(reg)])
                std::abort();
        std::array<uint16_t, kParamCount> words;
        words.fill(kUntouched);
        check.applyTo(words.data());
        for (size_t i = 0; i < kParamCount; ++i)
            if (words[i] != (check.given[i] ? check.words[i] : kUntouched))
                std::abort();
    } else if (check.problemText().rfind("fuzz is not a parameter file: ", 0) != 0) {
        std::abort();
    }
    return 0;
}
