#pragma once
// What a serial server says in plain text before it ends a connection
// (ser2net: "Port already in use" while another client holds the device),
// kept to one line however much it sends: printable ASCII, each run of other
// bytes one blank, the characters past the line only counted.

#include <cstddef>
#include <cstdint>
#include <string>

namespace dravolt {

class ServerText {
public:
    static constexpr std::size_t kLineLimit = 120;

    void add(const uint8_t* bytes, std::size_t count);
    void clear();
    // " (it says: TEXT)", with "... and N more bytes" when it sent more than
    // a line; empty when it said nothing.
    std::string said() const;

private:
    std::string text_;
    std::size_t more_ = 0;  // bytes after the line
};

}  // namespace dravolt
