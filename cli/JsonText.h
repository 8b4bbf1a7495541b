#pragma once
// Pieces of JSON text for dravolt's machine output (params, profile, the
// flash report): every command writes its documents with these, so a string
// or a number reads back the same in any JSON parser.

#include <string>

namespace dravolt::cli {

// A JSON string literal of `t`, quotes included.
std::string jsonString(const std::string& t);

// A JSON number: the shortest text that reads back as the same double.
std::string jsonNumber(double v);

}  // namespace dravolt::cli
