#include "core/bsl/FileReading.h"

#include "core/bsl/FirmwareFile.h"

namespace dravolt::bsl {

bool readLine(std::istream& in, std::string& line, std::size_t keep) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return false;
    bool any = false;
    for (;;) {
        int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any;
        }
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < keep)
            line.push_back(static_cast<char>(c));
    }
}

std::size_t readBlock(std::istream& in, uint8_t* block) {
    in.read(reinterpret_cast<char*>(block), static_cast<std::streamsize>(kEhexBlockSize));
    return static_cast<std::size_t>(in.gcount());
}

}  // namespace dravolt::bsl
