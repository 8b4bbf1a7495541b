#pragma once
// A program's manual page in roff (man(7)), written from the tables its
// --help is printed from, so that the two cannot tell different stories.

#include <string>
#include <vector>

namespace dravolt {

struct ManEntry {
    std::string head;  // "--port N|PATH", "read START [COUNT]"
    std::string help;
};

struct ManSection {
    std::string title;              // "COMMANDS", "EXIT STATUS"
    std::string text;               // paragraphs separated by an empty line
    std::vector<ManEntry> entries;  // a tagged list after the text
};

struct ManPage {
    std::string name;                   // "dravolt"
    std::string summary;                // one line for NAME
    std::string version;                // "1.0.0.4"
    std::vector<std::string> synopsis;  // one usage line each
    std::string description;
    std::vector<ManSection> sections;
};

// The page as man(1) reads it (section 1).
std::string renderManPage(const ManPage& page);

}  // namespace dravolt
