// The EHEX cipher: single AES-128 blocks, and making EHEX files from HEX files.

#include "core/bsl/FirmwareFile.h"
#include "core/bsl/FileReading.h"

#include <cstring>

namespace dravolt::bsl {

int aes_enc_dec(uint8_t* block, const uint8_t* key, int direction) {
    Aes128Block cipher(key, direction);
    return cipher.apply(block) ? 0 : -1;
}

bool encryptHexToEhex(std::istream& hex, std::ostream& ehex, const EhexKey& key, std::string& errorText) {
    Aes128Block cipher(key.data(), 0);
    std::string line;
    int lineNumber = 0;
    while (readLine(hex, line, kRecordTextSize + 2)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!recordWellFormed(line)) {
            errorText = "line " + std::to_string(lineNumber) + " is not an Intel HEX record of at most 80 characters";
            return false;
        }
        std::string padded = line;
        padded.resize((line.size() + kEhexBlockSize - 1) / kEhexBlockSize * kEhexBlockSize, '\0');
        for (std::size_t at = 0; at < padded.size(); at += kEhexBlockSize) {
            uint8_t block[kEhexBlockSize];
            std::memcpy(block, padded.data() + at, kEhexBlockSize);
            if (!cipher.apply(block)) {
                errorText = "the AES-128 cipher is not available";
                return false;
            }
            ehex.write(reinterpret_cast<const char*>(block), kEhexBlockSize);
        }
    }
    if (hex.bad() || !ehex) {
        errorText = "read or write failed";
        return false;
    }
    return true;
}

}  // namespace dravolt::bsl
