#pragma once
// Text that comes from outside (a serial number typed or scanned, a field of
// an older records file) looked at character by character: whether it is
// UTF-8 at all, and whether it holds characters that act on a terminal or a
// file's layout instead of showing.

#include <cstddef>
#include <string>
#include <string_view>

namespace dravolt {

// The character of the UTF-8 sequence at `at`, `at` moved past it; -1 for a
// byte that starts no valid sequence (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, past U+10FFFF), `at` moved past
// that one byte.
long nextCodePoint(std::string_view text, std::size_t& at);

// C0 controls, DEL and the C1 controls (U+0080-U+009F).
bool isControlCharacter(long codePoint);

// Why `text` is not one line of plain text, in a few words ("byte 3 (0xff) is
// not UTF-8", "character 2 is a control character (U+001B)"); empty when it
// is.
std::string plainTextProblem(std::string_view text);

}  // namespace dravolt
