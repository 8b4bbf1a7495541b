// The EHEX key: where its file is, reading it, wiping it.

#include "core/bsl/FirmwareFile.h"
#include "core/bsl/FileReading.h"
#include "platform/ProcessText.h"
#include "platform/Utf8Path.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace dravolt::bsl {

EhexKey::~EhexKey() { SecureWipe(bytes_.data(), bytes_.size()); }

std::string ehexKeyFilePath(const std::string& option, const std::string& programDir) {
    if (!option.empty())
        return option;
    if (std::string env = environmentValue(kEhexKeyEnvironment); !env.empty())
        return env;
    return utf8FromPath(pathFromUtf8(programDir) / kEhexKeyFileName);
}

bool parseEhexKey(std::string_view text, EhexKey& key) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.size() != 32)
        return false;
    std::array<uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        int high = hexDigitValue(text[2 * i]);
        int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            SecureWipe(bytes.data(), bytes.size());
            return false;
        }
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    key = EhexKey(bytes);
    SecureWipe(bytes.data(), bytes.size());
    return true;
}

bool loadEhexKey(const std::string& path, EhexKey& key, std::string& errorText) {
    if (path.empty()) {
        errorText = "ERROR: no EHEX key file given.";
        return false;
    }
    if (!openable(path)) {
        errorText = "ERROR: the EHEX key file '" + path + "' is not a file.";
        return false;
    }
    errno = 0;
    std::ifstream in = openInputFile(path);
    if (!in) {
        int error = errno;
        errorText = "ERROR: cannot read the EHEX key file '" + path +
                    "': " + (error ? std::strerror(error) : "open failed") + ".";
        return false;
    }
    // A key file is tiny; read a little more than a key so junk is noticed.
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    bool ok = parseEhexKey(text, key);
    SecureWipe(text.data(), text.size());
    if (!ok)
        errorText = "ERROR: the EHEX key file '" + path + "' must hold exactly 32 hex digits.";
    return ok;
}

}  // namespace dravolt::bsl
