// The EHEX cipher: single AES-128 blocks, and making EHEX files from HEX files.

#include "core/bsl/FirmwareFile.h"
#include "core/bsl/FileReading.h"

#include <cstring>

namespace dravolt::bsl {

CipherResult aes_enc_dec(uint8_t* block, const uint8_t* key, int direction) {
    Aes128Block cipher(key, direction);
    return cipher.apply(block) ? CipherResult::Done : CipherResult::Unavailable;
}

EhexWriteResult encryptHexToEhex(std::istream& hex, std::ostream& ehex, const EhexKey& key, std::string& reason) {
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
            reason = "line " + std::to_string(lineNumber) + " is not an Intel HEX record of at most 80 characters";
            return EhexWriteResult::NotARecord;
        }
        std::string padded = line;
        padded.resize((line.size() + kEhexBlockSize - 1) / kEhexBlockSize * kEhexBlockSize, '\0');
        for (std::size_t at = 0; at < padded.size(); at += kEhexBlockSize) {
            uint8_t block[kEhexBlockSize];
            std::memcpy(block, padded.data() + at, kEhexBlockSize);
            if (!cipher.apply(block)) {
                reason = "the AES-128 cipher is not available";
                return EhexWriteResult::CipherUnavailable;
            }
            ehex.write(reinterpret_cast<const char*>(block), kEhexBlockSize);
        }
    }
    if (hex.bad() || !ehex) {
        reason = "read or write failed";
        return EhexWriteResult::ReadOrWriteFailed;
    }
    return EhexWriteResult::Written;
}

}  // namespace dravolt::bsl
