#pragma once
// A whole line of ours in the chosen language. The command line words its
// messages in English, and the platform's texts it prints come worded in
// English too; in a Chinese run each line is looked up, as a whole, in a
// table of English patterns with "%1", "%2", ... standing for the pieces a
// message carries (a path, a port, another message). Each piece is itself
// looked up, so "PORT failed: WHY" translates WHY; a piece no pattern knows
// (a path, a number) stays as it is, and so does a line no pattern knows.
// The drive documentation's texts are the catalogue's (Catalogue.h).

#include "core/text/Catalogue.h"

#include <string>

namespace dravolt {

struct LinePattern {
    const char* english;  // at least one literal character; no two placeholders side by side
    const char* chinese;  // the same placeholders, in any order
};

// The line in `language`: unchanged unless it is Chinese.
std::string translated(const std::string& line, Language language);
// The line in the chosen language (textLanguage()).
std::string translated(const std::string& line);

}  // namespace dravolt
