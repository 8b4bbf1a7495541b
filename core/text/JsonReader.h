#pragma once
// Reading JSON text (RFC 8259) into a tree, for files users hand in. Numbers
// keep their literal text, so that the reader decides what range it takes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dravolt {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::string text;  // a number's literal, or a string's value (UTF-8)
    // An array's values; an object's member values, named by `keys` at the
    // same index, in the order written. (A pair holding a JsonValue could
    // not be declared inside JsonValue itself.)
    std::vector<JsonValue> items;
    std::vector<std::string> keys;

    // The member named `name`, or null.
    const JsonValue* member(const std::string& name) const;
};

// Parses `text` whole (blanks around the value allowed); Malformed with
// `reason` naming the byte where it went wrong. Nesting deeper than
// kJsonMaxDepth is refused rather than followed.
constexpr int kJsonMaxDepth = 32;
enum class JsonResult { Parsed, Malformed };
JsonResult ParseJson(std::string_view text, JsonValue& value, std::string& reason);

}  // namespace dravolt
