#pragma once
// Parameter files ("*.vdcfg"): the 200 words of the register image, low byte
// first, with nothing before or after. The files are text-mode files of the
// original Windows programs, so the translation is done here explicitly and
// the same bytes result on every platform:
//   writing: every data byte 0x0A is stored as 0x0D 0x0A;
//   reading: a stored pair 0x0D 0x0A gives the data byte 0x0A, every other
//            byte (a lone 0x0D too) is taken unchanged.
// A file therefore holds 400 to 800 bytes.

#include "core/DriveRegisters.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dravolt {

constexpr std::size_t kParamDataBytes = 2 * kParamCount;  // data bytes of a file

// Stored bytes of a file holding `words` (kParamCount of them).
std::vector<uint8_t> EncodeParamFile(const uint16_t* words);

// Applies stored file bytes to `words` (kParamCount of them): the first
// kParamDataBytes data bytes after the translation are used; a word the data
// covers only in part (a trailing odd byte) and the words beyond the data
// keep their values. Returns the number of words replaced. It judges nothing:
// files from outside go through ParamFileCheck.h first.
std::size_t DecodeParamFile(const std::vector<uint8_t>& stored, uint16_t* words);

struct ParamFileResult {
    bool ok = false;
    std::size_t words = 0;  // registers a read replaced
    std::string error;      // why a read or save failed, for the user
};

// Reads and checks the file at `path` (ReadCheckedParamFile) and puts the
// registers it gives into `words`. A file that cannot be read or is no
// parameter file changes nothing (ok false, `error` the check's message);
// values outside their ranges are the caller's to judge.
ParamFileResult ReadParamFile(const std::string& path, uint16_t* words);

// Saves `words` to `path` whole or not at all: the bytes go to a temporary
// file in the same folder, which is flushed to disk and then renamed over
// the target. On failure the old file (if any) is left as it was and the
// temporary file is removed.
ParamFileResult WriteParamFile(const std::string& path, const uint16_t* words);

}  // namespace dravolt
