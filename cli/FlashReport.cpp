/*
 * Turns the outcome of each flash run into one line of JSON and appends it to the report file.
 * open() has to finish before runs on other threads call add(), because it sets the flag and the
 * firmware name that add() reads without the lock. Until then add() does nothing and reports
 * success.
 */
#include "cli/FlashReport.h"

#include "cli/JsonText.h"
#include "platform/CalendarTime.h"
#include "platform/Utf8Path.h"

#include <charconv>
#include <ctime>

namespace dravolt::cli {

std::string Iso8601(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const std::tm utc = utcCalendar(seconds);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool FlashReport::open(const std::string& path, const std::string& firmwarePath, std::string& error) {
    // Keeps the last part of the path only: "build/a.hex" is recorded as "a.hex".
    firmwareName_ = utf8FromPath(pathFromUtf8(firmwarePath).filename());
    if (!file_.open(path, error))
        return false;
    open_ = true;
    return true;
}

bool FlashReport::add(const FlashOutcome& outcome, std::string& error) {
    if (!open_)
        return true;
    // to_chars: the decimal point whatever the user's locale.
    char seconds[32];
    // One decimal, so 12.34 becomes "12.3". to_chars writes no closing null, hence the end
    // pointer.
    const auto end = std::to_chars(seconds, seconds + sizeof seconds, outcome.seconds, std::chars_format::fixed, 1).ptr;
    const std::string line = "{\"port\": " + jsonString(outcome.port) + ", \"firmware\": " + jsonString(firmwareName_) +
                             ", \"sha256\": \"" + outcome.firmwareSha256 + "\", \"start\": \"" +
                             Iso8601(outcome.start) + "\", \"seconds\": " + std::string(seconds, end) +
                             ", \"code\": " + std::to_string(outcome.code) +
                             ", \"loader_code\": " + std::to_string(outcome.loaderCode) +
                             ", \"step\": " + jsonString(outcome.step) + ", \"result\": " + jsonString(outcome.text) +
                             "}";
    // The line is built beforehand, so threads wait for each other only during the append.
    std::lock_guard<std::mutex> hold(lock_);
    return file_.appendSynced(line, error);
}

}  // namespace dravolt::cli
