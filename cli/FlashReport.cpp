#include "cli/FlashReport.h"

#include "cli/JsonText.h"
#include "platform/crypto/Sha256.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace dravolt::cli {

std::string Iso8601(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool FlashReport::open(const std::string& path, const std::string& firmwarePath, std::string& error) {
    if (!Sha256OfFile(firmwarePath, firmwareSha256_, error))
        return false;
    firmwareName_ = std::filesystem::path(firmwarePath).filename().string();
    if (!file_.open(path, error))
        return false;
    open_ = true;
    return true;
}

void FlashReport::add(const FlashOutcome& outcome) {
    if (!open_)
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", outcome.seconds);
    file_.line("{\"port\": " + jsonString(outcome.port) + ", \"firmware\": " + jsonString(firmwareName_) +
               ", \"sha256\": \"" + firmwareSha256_ + "\", \"start\": \"" + Iso8601(outcome.start) +
               "\", \"seconds\": " + seconds + ", \"code\": " + std::to_string(outcome.code) +
               ", \"loader_code\": " + std::to_string(outcome.loaderCode) +
               ", \"result\": " + jsonString(outcome.text) + "}");
}

}  // namespace dravolt::cli
