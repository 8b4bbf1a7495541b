// The page plan of a firmware file, sent by bl_download_pflash, against a
// plain model of the same HEX text. The input is a HEX file; a chip that
// acknowledges every block collects the pages programmed. The model is written here from the Intel
// HEX format alone (it does not use the product's record reader): address ->
// byte straight from the data records, type-04 records giving the upper 16
// bits. For a file the product accepts whose data records rise without
// overlapping, every byte of the model must sit in its page, every other byte
// of a programmed page must be 0x00, no page may be programmed twice, and
// every page holding a byte of the model must be programmed.

#include "core/bsl/LoaderClient.h"
#include "tests/fakes/FakePort.h"
#include "tests/fakes/RecordingConsole.h"
#include "tests/fakes/RecordingDelay.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace dravolt;
using namespace dravolt::bsl;

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Address -> byte of a HEX text whose data records rise without overlap;
// nullopt for anything else (a line that is no record, records after the
// end-of-file record, addresses that go back), where the model has no say.
std::optional<std::map<uint32_t, uint8_t>> model(const std::string& text) {
    std::map<uint32_t, uint8_t> bytes;
    uint32_t upper = 0;
    uint64_t end = 0;  // one past the last data byte so far
    bool ended = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? text.size() : eol + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line[0] != ':' || line.size() % 2 == 0 || line.size() < 11 || ended)
            return std::nullopt;
        std::vector<uint8_t> b;
        for (std::size_t i = 1; i < line.size(); i += 2) {
            int h = hexValue(line[i]), l = hexValue(line[i + 1]);
            if (h < 0 || l < 0)
                return std::nullopt;
            b.push_back(static_cast<uint8_t>(h * 16 + l));
        }
        uint8_t sum = 0;
        for (uint8_t x : b)
            sum = static_cast<uint8_t>(sum + x);
        if (sum != 0 || b.size() != b[0] + 5u)
            return std::nullopt;
        const uint32_t address = static_cast<uint32_t>(b[1] << 8 | b[2]);
        switch (b[3]) {
        case 0x00: {
            const uint32_t start = upper | address;
            if (start < end)
                return std::nullopt;
            for (uint32_t i = 0; i < b[0]; ++i)
                bytes[start + i] = b[4 + i];
            end = uint64_t(start) + b[0];
            break;
        }
        case 0x01: ended = true; break;
        case 0x04:
            if (b[0] != 2)
                return std::nullopt;
            upper = static_cast<uint32_t>(b[4] << 24 | b[5] << 16);
            break;
        default: break;
        }
    }
    return bytes;
}

uint32_t bigEndian(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto expected = model(text);
    if (!expected)
        return 0;

    PagePlan plan;
    if (!planFirmware(text, FirmwareKind::Hex, nullptr, plan).ok())
        return 0;  // refused by a rule the model does not know (e.g. a record longer than 80 characters)

    // The chip: acknowledges every block with 0x55 and keeps each page at
    // the address its region's program header and its place in it give.
    std::map<uint32_t, std::vector<uint8_t>> pages;
    uint32_t nextPage = 0;
    bool twice = false;
    FakePort port;
    port.onWrite = [&](const std::vector<uint8_t>& b, FakePort& p) {
        if (b.size() == 16 && b[0] == 0x00 && b[1] == 0x00)
            nextPage = bigEndian(&b[2]);
        if (b.size() == 264 && b[0] == 0x01) {
            twice |= !pages.emplace(nextPage, std::vector<uint8_t>(b.begin() + 2, b.begin() + 258)).second;
            nextPage += 256;
        }
        p.queue({0x55});
    };
    RecordingConsole console;
    RecordingDelay delay;
    LoaderLink link{port, console, delay, nullptr, {}};
    if (bl_download_pflash(link, plan) != LoaderResult::NoError)
        std::abort();  // every block was acknowledged
    if (twice)
        std::abort();
    for (const auto& [address, byte] : *expected) {
        auto page = pages.find(address & ~0xFFu);
        if (page == pages.end() || page->second[address & 0xFF] != byte)
            std::abort();
    }
    for (const auto& [base, bytes] : pages)
        for (uint32_t i = 0; i < 256; ++i)
            if (!expected->count(base + i) && bytes[i] != 0x00)
                std::abort();
    return 0;
}
