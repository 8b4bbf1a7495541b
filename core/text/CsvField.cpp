/*
 * Turns one value into a CSV cell, returning it unchanged unless its content calls for quotes.
 */
#include "core/text/CsvField.h"

namespace dravolt {

namespace {

bool formulaLike(const std::string& t, bool number) {
    if (t.empty() || t.find_first_of("=+-@\t\r") != 0)
        return false;
    // With `number` set, "-12" holds number characters only and passes, while "+5" or "-1e5" still
    // counts as a formula.
    return !number || t.find_first_not_of("-0123456789.") != std::string::npos;
}

}  // namespace

std::string csvField(const std::string& t, bool number) {
    const bool formula = formulaLike(t, number);
    const bool quote = formula || t.find_first_of(",\"\r\n") != std::string::npos ||
                       (!t.empty() && (t.front() == ' ' || t.back() == ' '));
    if (!quote)
        return t;
    std::string q = formula ? "\"'" : "\"";
    for (char c : t) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + '"';
}

}  // namespace dravolt
