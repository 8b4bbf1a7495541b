#include "configurator/shell/SettingsFile.h"

#include <new>

namespace dravolt {

IniFile::ReadResult SettingsFile::read(const std::string& path) {
    file_.reset(new (std::nothrow) IniFile);
    changed_ = false;
    readFailed_ = false;
    if (!file_)
        return IniFile::ReadResult::OutOfMemory;
    const IniFile::ReadResult result = file_->readFromFile(path);
    readFailed_ = result != IniFile::ReadResult::Ok;
    return result;
}

void SettingsFile::putInt(const char* section, const char* key, int value) {
    if (file_)
        file_->putInt(section, key, value);
    changed_ = true;
}

void SettingsFile::putUInt(const char* section, const char* key, unsigned value) {
    if (file_)
        file_->putUInt(section, key, value);
    changed_ = true;
}

void SettingsFile::putText(const char* section, const char* key, const std::string& value) {
    if (value.empty()) {
        const auto s = file_ ? file_->findSection(section) : std::nullopt;
        if (!s || !file_->value(*s, key))
            return;
    }
    if (file_)
        file_->putString(section, key, value);
    changed_ = true;
}

bool SettingsFile::close(const std::string& path, std::string& error) {
    const bool written = !file_ || !changed_ || readFailed_ || file_->writeToFile(path, &error);
    file_.reset();
    return written;
}

}  // namespace dravolt
