#pragma once
// The station benchmarks' files in a temporary folder, removed at the end: a
// firmware image of random bytes, the drive's own parameter set and a recipe
// that flashes the one, downloads, verifies and saves the other and checks
// the version; the records file beside them.

#include "bench/BenchSimulator.h"
#include "core/params/ParamFile.h"
#include "core/params/ParamTable.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bench {

struct StationFiles {
    std::string folder;
    std::string image;  // a name that ends in .hex: the recipe takes the kind from it
    std::string params;
    std::string recipe;
    std::string records;
    bool made = false;

    StationFiles(const char* name, uint32_t imageBytes, const std::string& loader) {
        std::string pattern = "/tmp/" + std::string(name) + "_XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return;
        folder = pattern;
        image = folder + "/firmware.hex";
        std::rename(writeImage(imageBytes).c_str(), image.c_str());
        params = folder + "/set.vdcfg";
        std::array<uint16_t, dravolt::kParamCount> words{};
        for (std::size_t reg = 0; reg < words.size(); ++reg)
            words[reg] = dravolt::ParamMap()[reg].startValue;
        recipe = folder + "/recipe.ini";
        records = folder + "/records.sqlite";
        std::ofstream file(recipe);
        file << "[firmware]\nfile = " << image << "\nloader = " << loader
             << "\n[drive]\nversion = 1.04\n[parameters]\nfile = set.vdcfg\nsave-eeprom = yes\n";
        made = file.good() && dravolt::WriteParamFile(params, words.data()).ok;
    }
    ~StationFiles() {
        if (folder.empty())
            return;
        for (const std::string& path : {image, params, recipe, records, records + "-wal", records + "-shm"})
            std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
    StationFiles(const StationFiles&) = delete;
    StationFiles& operator=(const StationFiles&) = delete;
};

}  // namespace bench
