#include "app/records/object_members.h"

#include <algorithm>
#include <string>

#include "app/platform/heap_memory.h"
#include "app/platform/json_text.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

using nlohmann::json;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::size_t LONG_STRING_BYTES = 64 * 1024;

// A cursor over the text; every read returns false on anything outside the
// accepted shape.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }

    void skip_blanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }

    bool take(char c) {
        if (pos_ == text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // The string whose opening quote was just taken, decoded into `out`.
    bool read_string(std::string& out) {
        out.clear();
        for (;;) {
            const std::size_t run = json_plain_run_end(text_, pos_);
            const std::string_view piece = text_.substr(pos_, run - pos_);
            // A long string gets room for the rest of the text at once, since
            // escapes only shorten: no growing copies and no pass to measure
            // it first. Room never written costs no memory.
            if (out.size() + piece.size() > LONG_STRING_BYTES && out.capacity() < out.size() + (text_.size() - pos_)) {
                out.reserve(out.size() + (text_.size() - pos_));
                prefer_huge_pages(out.data(), out.capacity());
            }
            out.append(piece);
            pos_ = run;
            if (pos_ == text_.size()) return false;
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\' || !read_escape(out)) return false;
        }
    }

private:
    bool read_escape(std::string& out) {
        if (pos_ == text_.size()) return false;
        switch (text_[pos_++]) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': return read_unicode_escape(out);
            default: return false;
        }
    }

    bool read_hex4(char32_t& value) {
        if (text_.size() - pos_ < 4) return false;
        value = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = hex_value(text_[pos_++]);
            if (digit < 0) return false;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    // \uXXXX, a surrogate pair written as two of them.
    bool read_unicode_escape(std::string& out) {
        char32_t code_point;
        if (!read_hex4(code_point)) return false;
        if (code_point >= 0xDC00 && code_point <= 0xDFFF) return false;  // a low half alone
        if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            char32_t low;
            if (!take('\\') || !take('u') || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
        }
        text::append_code_point(out, code_point);
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<json>> read_object_members(std::string_view json_text,
                                                     std::span<const std::string_view> wanted) {
    // Checked once for the whole text: the strings' bytes are then taken as
    // they are. (A byte-order mark is valid UTF-8 but no JSON; the general
    // reader decides about it.)
    if (json_text.starts_with("\xEF\xBB\xBF") || !text::is_valid_utf8(json_text)) return std::nullopt;
    std::vector<json> values(wanted.size(), json(json::value_t::discarded));
    Reader in(json_text);
    std::string name, scratch;
    in.skip_blanks();
    if (!in.take('{')) return std::nullopt;
    in.skip_blanks();
    if (!in.take('}')) {
        for (;;) {
            if (!in.take('"') || !in.read_string(name)) return std::nullopt;
            in.skip_blanks();
            if (!in.take(':')) return std::nullopt;
            in.skip_blanks();
            if (!in.take('"')) return std::nullopt;
            auto found = std::find(wanted.begin(), wanted.end(), name);
            if (found == wanted.end()) {
                if (!in.read_string(scratch)) return std::nullopt;
            } else {
                std::string value;
                if (!in.read_string(value)) return std::nullopt;
                values[static_cast<std::size_t>(found - wanted.begin())] = json(std::move(value));
            }
            in.skip_blanks();
            if (in.take('}')) break;
            if (!in.take(',')) return std::nullopt;
            in.skip_blanks();
        }
    }
    in.skip_blanks();
    if (!in.at_end()) return std::nullopt;
    return values;
}

}  // namespace orindel
