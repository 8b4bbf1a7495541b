#include "core/text/ManPage.h"

#include <sstream>

namespace dravolt {

namespace {

// Text safe in roff: backslashes escaped, hyphens as minus signs (so that
// options can be copied from the page), and no line starting with a control
// character.
std::string roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

void paragraphs(std::ostringstream& page, const std::string& text) {
    std::istringstream lines(text);
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            page << ".PP\n";
            continue;
        }
        if (first)
            page << ".PP\n";
        page << roff(line) << "\n";
        first = false;
    }
}

}  // namespace

std::string renderManPage(const ManPage& p) {
    std::string upper;
    for (char c : p.name)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::ostringstream page;
    page << ".TH " << roff(upper) << " 1 \"\" \"" << roff(p.name + " " + p.version) << "\" \"User Commands\"\n";
    page << ".SH NAME\n" << roff(p.name) << " \\- " << roff(p.summary) << "\n";
    page << ".SH SYNOPSIS\n";
    for (std::size_t i = 0; i < p.synopsis.size(); ++i)
        page << (i ? ".br\n" : "") << ".B " << roff(p.name) << "\n" << roff(p.synopsis[i]) << "\n";
    page << ".SH DESCRIPTION\n";
    paragraphs(page, p.description);
    for (const auto& section : p.sections) {
        page << ".SH " << roff(section.title) << "\n";
        paragraphs(page, section.text);
        for (const auto& entry : section.entries)
            page << ".TP\n.B " << roff(entry.head) << "\n" << roff(entry.help) << "\n";
    }
    return page.str();
}

}  // namespace dravolt
