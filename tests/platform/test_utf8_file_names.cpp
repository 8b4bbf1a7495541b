// Every file the programs read or write, named in scripts beyond the ANSI
// code page: the file is found by that name, holds what an ASCII-named copy
// holds and reads the same, and a written file carries the name on disk.
// Plain C++ without Qt, so it also runs in the Windows build, under Wine,
// where each name must reach the wide calls intact.

#include "core/bsl/BslProtocol.h"
#include "core/bsl/FirmwareFile.h"
#include "core/params/ParamFile.h"
#include "core/settings/IniFile.h"
#include "platform/ProcessText.h"
#include "tests/platform/PlainCheck.h"
#include "platform/Utf8Path.h"
#include "platform/WholeFile.h"
#include "platform/crypto/Sha256.h"
#include "tests/bsl/HexText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/WideText.h"
#endif

using namespace dravolt;

namespace {

// Names of several scripts, one outside the Basic Multilingual Plane (a
// surrogate pair in UTF-16); "plain" is the ASCII copy they are compared with.
const char* const kNames[] = {"参数 设置", "Paramètres", "параметры", "\xF0\x9F\x94\xA7 tool"};
const char* const kPlain = "plain";

// Whether `folder` lists an entry of exactly that UTF-8 name.
bool listed(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(pathFromUtf8(folder), ec))
        if (utf8FromPath(entry.path().filename()) == name)
            return true;
    return false;
}

std::string readAll(const std::string& path) {
    std::ifstream in = openInputFile(path);
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

void setEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
    _wputenv_s(widen(name).c_str(), widen(value).c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// One firmware file of two regions, also a valid loader image.
std::string firmwareText() {
    hextext::Memory memory;
    long upper = -1;
    auto lines = hextext::dataRun(0x10001000, 600, memory, upper);
    auto more = hextext::dataRun(0x10001400, 100, memory, upper, 32);
    lines.insert(lines.end(), more.begin(), more.end());
    lines.push_back(hextext::endOfFile());
    return hextext::join(lines, "\r\n");
}

void parameterFile(const std::string& folder, const std::string& name) {
    std::array<uint16_t, kParamCount> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(i * 257 + 3);
    const std::string path = folder + "/" + name + ".vdcfg";
    const ParamFileResult written = WriteParamFile(path, words.data());
    check(written.ok, name + ": parameter file written: " + written.error);
    check(listed(folder, name + ".vdcfg"), name + ": parameter file carries its name");
    std::array<uint16_t, kParamCount> read{};
    const ParamFileResult loaded = ReadParamFile(path, read.data());
    check(loaded.ok && read == words, name + ": parameter file read back: " + loaded.error);
}

void settingsFile(const std::string& folder, const std::string& name) {
    IniFile ini;
    ini.putInt("ComSet", "ComNum", 12);
    const std::string path = folder + "/" + name + ".ini";
    check(ini.writeToFile(path), name + ": settings written");
    check(listed(folder, name + ".ini"), name + ": settings file carries its name");
    IniFile read;
    check(read.readFromFile(path) == IniFile::ReadResult::Ok && read.intValue("ComSet", "ComNum") == 12,
          name + ": settings read back");
    IniFile none;
    check(none.readFromFile(folder + "/" + name + " missing.ini") == IniFile::ReadResult::Missing,
          name + ": a missing settings file is missing, not failed");
}

void keyFile(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name + ".key";
    std::string error;
    check(WriteWholeFile(path, std::string("8f3a61c0d2b4e7195a0c3e6f7b2d4c91\n"), error), name + ": key written");
    bsl::EhexKey key;
    check(bsl::loadEhexKey(path, key, error), name + ": key read by option: " + error);
    // The key named by the environment: the wide environment on Windows.
    setEnvironment(bsl::kEhexKeyEnvironment, path);
    check(bsl::ehexKeyFilePath("", folder) == path, name + ": key file named by the environment");
    check(bsl::loadEhexKey(bsl::ehexKeyFilePath("", folder), key, error), name + ": key read by environment: " + error);
    setEnvironment(bsl::kEhexKeyEnvironment, "");
    check(pathFromUtf8(bsl::ehexKeyFilePath("", folder + "/" + name)) ==
              pathFromUtf8(folder + "/" + name + "/" + bsl::kEhexKeyFileName),
          name + ": key file in the program's folder");
}

// Firmware and loader readers, and the report's digest, against the ASCII copy.
void firmwareFile(const std::string& folder, const std::string& name) {
    const std::string text = firmwareText();
    const std::string path = folder + "/" + name + ".hex";
    const std::string plain = folder + "/" + kPlain + ".hex";
    std::string error;
    check(WriteWholeFile(path, text, error) && WriteWholeFile(plain, text, error), name + ": firmware written");

    std::string bytes, plainBytes;
    check(bsl::readFileBytes(plain, plainBytes) && bsl::readFileBytes(path, bytes) && bytes == plainBytes &&
              bytes == text,
          name + ": firmware read whole");
    bsl::PagePlan plan, plainPlan;
    check(bsl::planFirmware(plainBytes, bsl::FirmwareKind::Hex, nullptr, plainPlan).ok() && plainPlan.pageCount() > 0,
          name + ": the ASCII copy passes the check");
    check(bsl::planFirmware(bytes, bsl::FirmwareKind::Hex, nullptr, plan).ok() &&
              plan.pageCount() == plainPlan.pageCount(),
          name + ": firmware check");

    std::vector<uint8_t> image, plainImage;
    uint32_t base = 0, plainBase = 0;
    check(bsl::imageLoader(plainBytes, plainImage, plainBase).ok(), name + ": the ASCII copy images as a loader");
    check(bsl::imageLoader(bytes, image, base).ok() && base == plainBase && image == plainImage,
          name + ": loader image");

    std::string digest, plainDigest;
    check(Sha256OfBytes(plainBytes, plainDigest) && Sha256OfBytes(bytes, digest) && digest == plainDigest &&
              digest.size() == 64,
          name + ": SHA-256 of the firmware");
}

void appendedFile(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name + ".jsonl";
    {
        AppendFileConsole file;
        std::string error;
        check(file.open(path, error), name + ": appended file opened: " + error);
        file.line("{\"result\": \"" + name + "\"}");
    }
    check(listed(folder, name + ".jsonl"), name + ": appended file carries its name");
    check(readAll(path) == "{\"result\": \"" + name + "\"}\n", name + ": appended line read back");
}

}  // namespace

int main() {
    std::error_code ec;
    const std::string folder = utf8FromPath(std::filesystem::temp_directory_path(ec)) + "/dravolt 文件名 " +
                               std::to_string(std::random_device{}());
    if (!std::filesystem::create_directory(pathFromUtf8(folder), ec)) {
        std::printf("FAIL: cannot make %s\n", folder.c_str());
        return 1;
    }
    check(listed(utf8FromPath(pathFromUtf8(folder).parent_path()), utf8FromPath(pathFromUtf8(folder).filename())),
          "the test folder carries its name");
    for (const char* name : kNames) {
        check(utf8FromPath(pathFromUtf8(name)) == name, std::string(name) + ": path round trip");
        parameterFile(folder, name);
        settingsFile(folder, name);
        keyFile(folder, name);
        firmwareFile(folder, name);
        appendedFile(folder, name);
    }
    std::filesystem::remove_all(pathFromUtf8(folder), ec);
    if (failures == 0)
        std::printf("all file names passed\n");
    return failures == 0 ? 0 : 1;
}
