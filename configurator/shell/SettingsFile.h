#pragma once
// The configurator's settings file for one run: read at start-up, changed by
// the fields and menus, written back whole at exit when it changed. Without a
// file nothing is ever created, and a file that could not be read is never
// written back (a partly read file would replace the whole one).

#include "core/settings/IniFile.h"

#include <memory>
#include <string>

namespace dravolt {

class SettingsFile {
public:
    // Reads the file at `path`, which exists: anything but Ok means the file
    // is never written back.
    IniFile::ReadResult read(const std::string& path);
    // The file as read; only after IniFile::ReadResult::Ok.
    IniFile& values() { return *file_; }

    // Stores a value in the file (when there is one) and marks the settings changed.
    void putInt(const char* section, const char* key, int value);
    void putUInt(const char* section, const char* key, unsigned value);
    // Stores a text. An empty text for a key the file does not have changes
    // nothing: an absent key already means empty.
    void putText(const char* section, const char* key, const std::string& value);
    void markChanged() { changed_ = true; }
    bool changed() const { return changed_; }

    // At exit: writes the file to `path` when it changed and may be written;
    // false, with the reason in `error`, when that write failed. The file is
    // dropped either way.
    bool close(const std::string& path, std::string& error);

private:
    std::unique_ptr<IniFile> file_;
    bool changed_ = false;
    bool readFailed_ = false;
};

}  // namespace dravolt
