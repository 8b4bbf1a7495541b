// Any bytes on disk read as a parameter file without harm: the reader takes
// the first 400 data bytes after the line-end translation, replaces only the
// whole words they cover, and gives the same words as a plain reading of the
// rules. Whatever words it read are saved and read back unchanged.

#include "core/params/ParamFile.h"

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

// The rules read plainly: a 0x0D directly before a 0x0A is dropped.
std::vector<uint8_t> dataBytes(const uint8_t* stored, size_t size) {
    std::vector<uint8_t> data;
    for (size_t k = 0; k < size && data.size() < kParamDataBytes; ++k) {
        if (stored[k] == 0x0D && k + 1 < size && stored[k + 1] == 0x0A)
            continue;
        data.push_back(stored[k]);
    }
    return data;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    writeFile(scratch.path, data, size);

    std::array<uint16_t, kParamCount> words;
    words.fill(kUntouched);
    ParamFileResult read = ReadParamFile(scratch.path, words.data());
    if (!read.ok)
        std::abort();

    const std::vector<uint8_t> expected = dataBytes(data, size);
    if (read.words != expected.size() / 2)
        std::abort();
    for (size_t i = 0; i < kParamCount; ++i) {
        uint16_t want = i < read.words ? static_cast<uint16_t>(expected[2 * i] | expected[2 * i + 1] << 8) : kUntouched;
        if (words[i] != want)
            std::abort();
    }

    // Saved and read back: the same words, in 400 to 800 stored bytes.
    const std::vector<uint8_t> stored = EncodeParamFile(words.data());
    if (stored.size() < kParamDataBytes || stored.size() > 2 * kParamDataBytes)
        std::abort();
    std::array<uint16_t, kParamCount> again;
    again.fill(0);
    if (DecodeParamFile(stored, again.data()) != kParamCount || again != words)
        std::abort();
    return 0;
}
