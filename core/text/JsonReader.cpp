/*
 * Turns JSON text into a tree of values by recursive descent, in one pass. ParseJson gives the
 * text to a Parser, whose document() reads a single value with the blanks around it; parse() picks
 * a reader by the value's first character, and object() and array() call it again for what they
 * hold. The readers share one position that only moves forward and one failure text. A refusal
 * sets that text and its false travels straight back up, so the position left behind tells where
 * reading stopped.
 */
#include "core/text/JsonReader.h"

#include <cstdint>
#include <utility>

namespace dravolt {

// Searches in written order, so the first of two members with the same name wins. A value that is
// not an object has no keys and gives null. The pointer leads into `items` and holds only while
// that vector is unchanged.
const JsonValue* JsonValue::member(const std::string& name) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == name)
            return &items[i];
    return nullptr;
}

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Text left after the value is refused too, and the byte in the reason counts from 1: "{} x"
    // stops at offset 3 and is reported as byte 4.
    bool document(JsonValue& value, std::string& reason) {
        blanks();
        bool whole = parse(value, 0);
        if (whole) {
            blanks();
            whole = at_ == text_.size() || fail("text after the value");
        }
        if (!whole)
            reason = "byte " + std::to_string(at_ + 1) + ": " + why_;
        return whole;
    }

private:
    // Returns false so that a reader can record its reason and give up in one statement.
    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    bool more() const { return at_ < text_.size(); }
    // The end of the text reads as a NUL, which matches no token, so the readers' character tests
    // need no end check of their own.
    char peek() const { return more() ? text_[at_] : '\0'; }
    void blanks() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at_;
    }
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word)
            return fail("not a JSON value");
        at_ += word.size();
        return true;
    }

    // The outermost value has depth 0 and each nested one is a level deeper; a value at depth 33
    // is refused before it is read, which bounds the recursion and with it the stack.
    bool parse(JsonValue& value, int depth) {
        if (depth > kJsonMaxDepth)
            return fail("nested too deeply");
        switch (peek()) {
        case '{': return object(value, depth);
        case '[': return array(value, depth);
        case '"': value.type = JsonValue::Type::String; return string(value.text);
        case 't':
            value.type = JsonValue::Type::Bool;
            value.boolean = true;
            return literal("true");
        case 'f': value.type = JsonValue::Type::Bool; return literal("false");
        case 'n': value.type = JsonValue::Type::Null; return literal("null");
        // Whatever starts no other kind of value lands here, the end of the text included, and
        // number() refuses it unless it is a number.
        default: value.type = JsonValue::Type::Number; return number(value.text);
        }
    }

    bool object(JsonValue& value, int depth) {
        value.type = JsonValue::Type::Object;
        ++at_;
        blanks();
        if (peek() == '}')
            return ++at_, true;
        for (;;) {
            std::string key;
            if (peek() != '"')
                return fail("a member name was expected");
            if (!string(key))
                return false;
            blanks();
            if (peek() != ':')
                return fail("':' was expected");
            ++at_;
            blanks();
            JsonValue member;
            if (!parse(member, depth + 1))
                return false;
            // Name and value are added together, only once the value has parsed, which keeps both
            // vectors at the same length and index.
            value.keys.push_back(std::move(key));
            value.items.push_back(std::move(member));
            blanks();
            if (peek() == '}')
                return ++at_, true;
            if (peek() != ',')
                return fail("',' or '}' was expected");
            // After a comma the loop demands another member name, so a trailing comma as in
            // {"a":1,} is refused.
            ++at_;
            blanks();
        }
    }

    bool array(JsonValue& value, int depth) {
        value.type = JsonValue::Type::Array;
        ++at_;
        blanks();
        if (peek() == ']')
            return ++at_, true;
        for (;;) {
            JsonValue item;
            if (!parse(item, depth + 1))
                return false;
            value.items.push_back(std::move(item));
            blanks();
            if (peek() == ']')
                return ++at_, true;
            if (peek() != ',')
                return fail("',' or ']' was expected");
            ++at_;
            blanks();
        }
    }

    bool digits() {
        const std::size_t from = at_;
        while (more() && peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > from;
    }

    // Checks the form only and keeps the literal as written, so "1.50" stays "1.50" and no
    // precision is lost here.
    bool number(std::string& out) {
        const std::size_t from = at_;
        if (peek() == '-')
            ++at_;
        // A leading zero stands alone: "012" ends after the 0, and the caller then refuses the
        // "12" that follows.
        if (peek() == '0')
            ++at_;
        else if (!digits())
            return fail("not a JSON value");
        if (peek() == '.' && (++at_, !digits()))
            return fail("digits were expected after '.'");
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-')
                ++at_;
            if (!digits())
                return fail("digits were expected in the exponent");
        }
        out.assign(text_.substr(from, at_ - from));
        return true;
    }

    bool hex4(uint32_t& unit) {
        unit = 0;
        for (int k = 0; k < 4; ++k, ++at_) {
            const char c = peek();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return fail("four hex digits were expected after \\u");
            unit = unit * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    // Writes one code point as one to four bytes, six bits in each byte after the first: 0xE9
    // becomes C3 A9. Surrogates must have been combined or refused before, as escape() does.
    static void utf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool escape(std::string& out) {
        const char c = peek();
        ++at_;
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail("an unknown escape");
        }
        uint32_t code = 0;
        if (!hex4(code))
            return false;
        if (code >= 0xD800 && code < 0xDC00) {
            uint32_t low = 0;
            if (text_.substr(at_, 2) != "\\u" || (at_ += 2, !hex4(low)) || low < 0xDC00 || low >= 0xE000)
                return fail("half a surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
            return fail("half a surrogate pair");
        }
        utf8(code, out);
        return true;
    }

    // Starts on the opening quote and ends past the closing one, for member names and values
    // alike.
    bool string(std::string& out) {
        ++at_;
        for (;;) {
            if (!more())
                return fail("the string does not end");
            const char c = peek();
            if (c == '"')
                return ++at_, true;
            // The cast matters where char is signed: bytes of 0x80 and above would be negative
            // there and be refused as control characters, and with them every non-ASCII text.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("a control character in a string");
            ++at_;
            if (c != '\\')
                out += c;
            else if (!escape(out))
                return false;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    const char* why_ = "";
};

}  // namespace

// The tree is emptied first, so nothing of an earlier parse remains. After Malformed it may hold
// the part read so far; `reason` is written only then.
JsonResult ParseJson(std::string_view text, JsonValue& value, std::string& reason) {
    value = JsonValue{};
    return Parser(text).document(value, reason) ? JsonResult::Parsed : JsonResult::Malformed;
}

}  // namespace dravolt
