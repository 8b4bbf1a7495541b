/*
 * Reduces the raw bytes a server sends to one short line of text: add() filters and collects over
 * any number of calls, said() formats a copy and leaves the state alone, clear() starts over.
 */
#include "platform/serial/ServerText.h"

namespace dravolt {

void ServerText::add(const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (text_.size() >= kLineLimit) {
            ++more_;
            continue;
        }
        // A space fails this test too, so "in\r\n use" is kept as "in use".
        const bool word = bytes[i] > 0x20 && bytes[i] < 0x7F;
        if (word)
            text_ += static_cast<char>(bytes[i]);
        else if (!text_.empty() && text_.back() != ' ')
            text_ += ' ';
    }
}

void ServerText::clear() {
    text_.clear();
    more_ = 0;
}

std::string ServerText::said() const {
    std::string text = text_;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.empty())
        return {};
    if (more_ > 0)
        text += " ... and " + std::to_string(more_) + " more bytes";
    return " (it says: " + text + ")";
}

}  // namespace dravolt
