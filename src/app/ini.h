#pragma once
// The INI dialect of config.ini: a document of sections and keys, read from a
// hand-edited file, looked up with per-cent substitution and written back.
//
// Reading (parse_ini), line by line after CR LF and lone CR became LF:
// - A line whose trimmed text starts with "#" or ";" is a comment. There are
//   no comments at the end of a line: ";" or "#" after a value is part of it.
// - A line indented deeper than the last header or key line continues the
//   value of the current key on a new line (indentation counted in code
//   points of Unicode white space; the continuation text is trimmed). An empty
//   line inside a value is kept in it; empty lines at its end are not.
// - Otherwise the trimmed line is a header when it starts with "[" and has a
//   later "]": the section name is everything between the "[" and the last
//   "]", letter case kept. "[DEFAULT]" is the section of defaults.
// - Otherwise it is a key line: the key is the text before the first "=" or
//   ":", the value the text after it, both trimmed; keys are kept in lower
//   case, so they match without regard to letter case.
// - Failures: a byte-order mark at the start, text that is not UTF-8, a key
//   line before any header, a line that is none of the above, an empty key,
//   a section or a key (within its section) written twice.
//
// Values are kept raw; value_of() applies per-cent substitution: "%%" reads
// as "%", "%(name)s" as the value of key name in the same section or in
// [DEFAULT] (substituted in turn, at most 10 levels deep); any other "%" makes
// the read fail.
//
// Writing (write_ini): each section in order as "[name]", one "key = value"
// line per key, a value's further lines each starting with a tab, then an
// empty line; lines end in LF. [DEFAULT] always stands first.
//
// No failure message contains a value: config.ini holds API keys.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orindel::ini {

inline constexpr std::string_view DEFAULT_SECTION = "DEFAULT";

// The form in which keys are kept and matched: full Unicode lower case.
std::string key_form(std::string_view key);

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key form, raw value

    const std::string* find(std::string_view key_in_key_form) const;
    // A key already present keeps its place; a new key goes to the end.
    void put(std::string key_in_key_form, std::string value);
};

class Document {
public:
    const std::vector<Section>& sections() const { return sections_; }
    std::vector<Section>& sections() { return sections_; }
    const Section* find_section(std::string_view name) const;
    // The section `name`; when absent it is added empty at the end, or first
    // for [DEFAULT].
    Section& section(std::string_view name);

    // The raw value of `key` in `section`, or in [DEFAULT] when the section
    // lacks it. Nothing when the section is absent or neither holds the key.
    std::optional<std::string> raw_value(std::string_view section, std::string_view key) const;

private:
    std::vector<Section> sections_;
};

class ParseError : public std::runtime_error {
public:
    ParseError(std::size_t line, std::string reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason),
          line_(line), reason_(std::move(reason)) {}
    std::size_t line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::size_t line_;
    std::string reason_;
};

// A stored value that per-cent substitution cannot read.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the bytes of a file; throws ParseError at the first failing line.
Document parse_ini(std::string_view bytes);

// The text of the document, with LF line ends.
std::string write_ini(const Document& document);

// The value after per-cent substitution; nothing when raw_value() has none.
// Throws ValueError.
std::optional<std::string> value_of(const Document& document, std::string_view section,
                                     std::string_view key);

// Whether `value` holds a "%" that is neither part of "%%" nor of a reference
// "%(name)s"; such a value cannot be stored.
bool has_bare_percent(std::string_view value);

}  // namespace orindel::ini
