#pragma once
// A one-pass cursor over JSON text, for readers that take a few values out of
// a document without building a tree of it (request bodies that carry whole
// files, the events of an AI service's answer stream).
//
// It follows the strictest reading of JSON's grammar, the same as the general
// reader's (nlohmann::json::parse without comments): white space is only
// space, TAB, LF and CR; strings hold no byte below 0x20, only JSON's escapes
// and whole surrogate pairs; numbers have no leading zeros or plus sign and
// must fit a double; literals are lower case. Every read returns false on
// anything outside that grammar and the cursor is then of no further use.
//
// The caller checks the text as valid UTF-8 once: the bytes of strings are
// then taken as they are.
#include <cstddef>
#include <string>
#include <string_view>

namespace orindel {

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    void skip_blanks();
    // Takes `c` when it is the next byte.
    bool take(char c);

    // The string whose opening quote was just taken, decoded into `out`.
    bool read_string(std::string& out);
    // The same string checked and stepped over.
    bool skip_string();
    // One whole value (white space before it included), checked and stepped
    // over; nesting is followed without recursion, however deep.
    bool skip_value();

private:
    bool read_escape(std::string* out);
    bool read_hex4(char32_t& value);
    bool read_unicode_escape(std::string* out);
    bool skip_scalar();
    bool skip_number();
    bool skip_literal(std::string_view word);

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace orindel
