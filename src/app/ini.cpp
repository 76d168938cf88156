/*
 * Reads and writes an INI document of sections holding ordered key and value pairs. parse_ini
 * rejects a leading byte-order mark and invalid UTF-8, reporting the line, then normalizes line
 * ends and hands the text to a Reader. The Reader walks the text line by line, keeping the open
 * section and the value that a deeper-indented line continues. Keys are stored in key_form (lower
 * case), so keys differing only by case count as duplicates, and a repeated section or key is a
 * ParseError. Document keeps DEFAULT_SECTION first, and raw_value falls back to it. write_ini
 * writes values so they read back the same.
 */
#include "app/ini.h"

#include <algorithm>

#include "app/platform/text.h"

namespace orindel::ini {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// Code points of white space before the first other character.
std::size_t indentation(std::string_view line) {
    std::size_t count = 0;
    // Counts code points, not bytes: "\t  key" gives 3. offset moves past a character only when it
    // is white space.
    for (std::size_t offset = 0; offset < line.size(); ++count) {
        std::size_t next = offset;
        if (!text::is_unicode_space(text::next_code_point(line, next))) break;
        offset = next;
    }
    return count;
}

// The section name of a header line (trimmed), or nothing.
std::optional<std::string_view> header_name(std::string_view line) {
    if (!line.starts_with('[')) return std::nullopt;
    std::size_t close = line.rfind(']');
    // close < 2 rejects "[]". With rfind, "[a]x" names "a" and ignores what follows the last ']'.
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    return line.substr(1, close - 1);
}

std::size_t line_of_offset(std::string_view bytes, std::size_t offset) {
    // Counts lines by the same normalized line ends the Reader splits on. An offset in the third
    // line gives 1 + 2 = 3.
    std::string before = text::normalize_line_ends(bytes.substr(0, offset));
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

// The state of one read: the section being filled and the key whose value a
// deeper-indented line continues.
class Reader {
public:
    Document read(std::string_view text) {
        std::size_t number = 0;
        // Lines are numbered from 1. A final '\n' adds no empty last line, since the loop ends
        // when start reaches the size.
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            read_line(++number, text.substr(start, end - start));
            start = end + 1;
        }
        finish_values();
        return std::move(document_);
    }

private:
    void read_line(std::size_t number, std::string_view line) {
        std::string_view content = text::trim(line);
        bool comment = content.starts_with('#') || content.starts_with(';');
        if (content.empty() || comment) {
            // An empty line may stand inside a value; a comment never joins it.
            if (!comment && current_value_) current_value_->push_back('\n');
            return;
        }
        std::size_t indent = indentation(line);
        // A line continues the value only when it is indented deeper than the last key or header
        // line. Continuation lines do not change indent_level_, so every one is measured against
        // the key line.
        if (current_value_ && indent > indent_level_) {
            *current_value_ += '\n';
            *current_value_ += content;
            return;
        }
        indent_level_ = indent;
        if (auto name = header_name(content)) return open_section(number, *name);
        if (!section_)
            throw ParseError(number, "a line other than a comment comes before the first section header");
        add_key(number, content);
    }

    void open_section(std::size_t number, std::string_view name) {
        if (document_.find_section(name))
            throw ParseError(number, "the section [" + std::string(name) + "] is written twice");
        // Valid until the next header: only headers add sections.
        section_ = &document_.section(name);
        // Dropping the value means lines indented under a header are read as keys of the new
        // section, not as more of the last value.
        current_value_ = nullptr;
    }

    void add_key(std::size_t number, std::string_view line) {
        // The first '=' or ':' splits, so "a: b = c" has key "a" and value "b = c". The start of
        // the line is already trimmed.
        std::size_t delimiter = line.find_first_of("=:");
        if (delimiter == std::string_view::npos)
            throw ParseError(number,
                             "the line is neither a section header, a key line, a comment nor "
                             "a continuation of a value");
        std::string_view key = text::trim_end(line.substr(0, delimiter));
        if (key.empty()) throw ParseError(number, "the key line has no key before its \"=\" or \":\"");
        std::string form = key_form(key);
        if (section_->find(form))
            throw ParseError(number, "the key \"" + form + "\" is written twice in section [" +
                                         section_->name + "]");
        // put would replace an existing key, but the check above ruled that out. So this always
        // appends, and back() is the new entry.
        section_->put(form, std::string(text::trim(line.substr(delimiter + 1))));
        // Valid until the next key or header, which set it anew.
        current_value_ = &section_->entries.back().second;
    }

    // Empty lines at the end of a value are not part of it.
    void finish_values() {
        for (Section& section : document_.sections())
            for (auto& entry : section.entries) entry.second = std::string(text::trim_end(entry.second));
    }

    Document document_;
    Section* section_ = nullptr;
    std::string* current_value_ = nullptr;
    std::size_t indent_level_ = 0;
};

}  // namespace

// Keys are compared in this form by both the Reader and raw_value; section names are compared
// exactly as written.
std::string key_form(std::string_view key) { return text::lower(key); }

const std::string* Section::find(std::string_view key) const {
    for (const auto& [name, value] : entries)
        if (name == key) return &value;
    return nullptr;
}

// Replaces a present key in place, keeping its position; otherwise appends.
void Section::put(std::string key, std::string value) {
    for (auto& [name, old] : entries)
        if (name == key) {
            old = std::move(value);
            return;
        }
    entries.emplace_back(std::move(key), std::move(value));
}

const Section* Document::find_section(std::string_view name) const {
    for (const Section& section : sections_)
        if (section.name == name) return &section;
    return nullptr;
}

Section& Document::section(std::string_view name) {
    for (Section& section : sections_)
        if (section.name == name) return section;
    // A new DEFAULT_SECTION goes first, so write_ini writes it before all others; other sections
    // keep the order they were added in.
    auto place = name == DEFAULT_SECTION ? sections_.begin() : sections_.end();
    return *sections_.insert(place, Section{std::string(name), {}});
}

// A missing section gives nothing even when the defaults hold the key. A present section is
// searched first, then the defaults.
std::optional<std::string> Document::raw_value(std::string_view section, std::string_view key) const {
    const Section* own = find_section(section);
    if (!own) return std::nullopt;
    std::string form = key_form(key);
    if (const std::string* value = own->find(form)) return *value;
    if (const Section* defaults = find_section(DEFAULT_SECTION))
        if (const std::string* value = defaults->find(form)) return *value;
    return std::nullopt;
}

Document parse_ini(std::string_view bytes) {
    if (bytes.starts_with(BYTE_ORDER_MARK)) throw ParseError(1, "the file starts with a byte-order mark");
    // Checked before line ends are normalized, so the error position is a byte offset into the
    // file as read.
    if (auto error = text::find_utf8_error(bytes))
        throw ParseError(line_of_offset(bytes, error->position),
                         "the file is not valid UTF-8: " + text::describe_utf8_error(*error));
    return Reader().read(text::normalize_line_ends(bytes));
}

std::string write_ini(const Document& document) {
    std::string out;
    for (const Section& section : document.sections()) {
        out += "[" + section.name + "]\n";
        for (const auto& [key, value] : section.entries) {
            out += key + " = ";
            // Every line break of the value, CR included, becomes a
            // continuation line, so the file reads back as the same sections.
            for (char c : text::normalize_line_ends(value)) {
                out += c;
                if (c == '\n') out += '\t';
            }
            out += '\n';
        }
        // An empty line follows each section.
        out += '\n';
    }
    return out;
}

}  // namespace orindel::ini
