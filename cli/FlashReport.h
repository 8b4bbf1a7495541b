#pragma once
// The record of `dravolt flash --report FILE`: one JSON object per drive and
// line, appended, so a production line keeps which firmware went into which
// drive, when, and how it ended.

#include "platform/WholeFile.h"

#include <chrono>
#include <mutex>
#include <string>

namespace dravolt::cli {

struct FlashOutcome {
    std::string port;
    std::chrono::system_clock::time_point start;
    double seconds = 0;
    int code = 0;                // dravolt's exit code for this drive: 0 ok, 1 the drive failed, 3 the port failed
    int loaderCode = 0;          // the loader's result code of the last attempt (0: none or success)
    std::string text;            // "ok", or the line that ended the run
    std::string step;            // the stage the run reached (runStageName)
    std::string firmwareSha256;  // of the bytes the run read, checked and programmed; empty when none were read
};

class FlashReport {
public:
    // Opens FILE for appending and takes the firmware's name, before any
    // drive is touched; false with the reason in `error`.
    bool open(const std::string& path, const std::string& firmwarePath, std::string& error);
    bool isOpen() const { return open_; }
    // Appends the drive's line, flushed and synced to disk, as soon as the
    // drive's run has ended; safe from several runs' threads at once. True
    // when kept (or no report was asked for); false with the reason in `error`.
    bool add(const FlashOutcome& outcome, std::string& error);

private:
    std::mutex lock_;
    AppendFileConsole file_;
    bool open_ = false;
    std::string firmwareName_;
};

// "2026-12-16T05:48:52Z": UTC, seconds.
std::string Iso8601(std::chrono::system_clock::time_point time);

}  // namespace dravolt::cli
