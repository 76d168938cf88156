#include "app/platform/json_cursor.h"

#include <cmath>

#include "app/platform/c_locale_number.h"
#include "app/platform/heap_memory.h"
#include "app/platform/json_text.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::size_t LONG_STRING_BYTES = 64 * 1024;

// Whether a number of JSON's grammar stays finite as a double, read in the
// "C" locale whatever the program's locale is (the decimal point is a dot).
bool fits_a_double(std::string_view number) {
    return std::isfinite(parse_double_in_c_locale(std::string(number)));
}

}  // namespace

void JsonCursor::skip_blanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
        ++pos_;
}

bool JsonCursor::take(char c) {
    if (pos_ == text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
}

bool JsonCursor::read_string(std::string& out) {
    // Most strings hold no escape: one run up to the closing quote.
    const std::size_t first_run = json_plain_run_end(text_, pos_);
    if (first_run < text_.size() && text_[first_run] == '"') {
        out.assign(text_.substr(pos_, first_run - pos_));
        pos_ = first_run + 1;
        return true;
    }
    out.clear();
    for (;;) {
        const std::size_t run = json_plain_run_end(text_, pos_);
        const std::string_view piece = text_.substr(pos_, run - pos_);
        // A long string gets room for the rest of the text at once, since
        // escapes only shorten: no growing copies and no pass to measure it
        // first. Room never written costs no memory.
        if (out.size() + piece.size() > LONG_STRING_BYTES && out.capacity() < out.size() + (text_.size() - pos_)) {
            out.reserve(out.size() + (text_.size() - pos_));
            prefer_huge_pages(out.data(), out.capacity());
        }
        out.append(piece);
        pos_ = run;
        if (pos_ == text_.size()) return false;
        const char c = text_[pos_++];
        if (c == '"') return true;
        if (c != '\\' || !read_escape(&out)) return false;
    }
}

bool JsonCursor::skip_string() {
    for (;;) {
        pos_ = json_plain_run_end(text_, pos_);
        if (pos_ == text_.size()) return false;
        const char c = text_[pos_++];
        if (c == '"') return true;
        if (c != '\\' || !read_escape(nullptr)) return false;
    }
}

bool JsonCursor::skip_value() {
    // The containers open around the cursor, innermost last: '{' or '['.
    std::string open;
    for (;;) {
        // A value starts here.
        skip_blanks();
        if (take('{')) {
            skip_blanks();
            if (!take('}')) {
                open.push_back('{');
                if (!take('"') || !skip_string()) return false;
                skip_blanks();
                if (!take(':')) return false;
                continue;
            }
        } else if (take('[')) {
            skip_blanks();
            if (!take(']')) {
                open.push_back('[');
                continue;
            }
        } else if (!skip_scalar()) {
            return false;
        }
        // A value ended: close what it ends, then find where the next starts.
        for (;;) {
            if (open.empty()) return true;
            skip_blanks();
            const bool in_object = open.back() == '{';
            if (take(in_object ? '}' : ']')) {
                open.pop_back();
                continue;
            }
            if (!take(',')) return false;
            if (in_object) {
                skip_blanks();
                if (!take('"') || !skip_string()) return false;
                skip_blanks();
                if (!take(':')) return false;
            }
            break;
        }
    }
}

bool JsonCursor::skip_scalar() {
    if (pos_ == text_.size()) return false;
    switch (text_[pos_]) {
        case '"': ++pos_; return skip_string();
        case 't': return skip_literal("true");
        case 'f': return skip_literal("false");
        case 'n': return skip_literal("null");
        default: return skip_number();
    }
}

bool JsonCursor::skip_literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
}

bool JsonCursor::skip_number() {
    const std::size_t start = pos_;
    take('-');
    if (take('0')) {
    } else if (pos_ < text_.size() && text_[pos_] >= '1' && text_[pos_] <= '9') {
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    } else {
        return false;
    }
    auto digits = [this] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
        return pos_ > from;
    };
    if (take('.') && !digits()) return false;
    bool exponent = false;
    if (take('e') || take('E')) {
        exponent = true;
        if (!take('+')) take('-');
        if (!digits()) return false;
    }
    // Only an exponent or some 300 digits can leave a double's range; the
    // general reader refuses such a number.
    const std::string_view number = text_.substr(start, pos_ - start);
    return (!exponent && number.size() < 300) || fits_a_double(number);
}

bool JsonCursor::read_escape(std::string* out) {
    if (pos_ == text_.size()) return false;
    char decoded;
    switch (text_[pos_++]) {
        case '"': decoded = '"'; break;
        case '\\': decoded = '\\'; break;
        case '/': decoded = '/'; break;
        case 'b': decoded = '\b'; break;
        case 'f': decoded = '\f'; break;
        case 'n': decoded = '\n'; break;
        case 'r': decoded = '\r'; break;
        case 't': decoded = '\t'; break;
        case 'u': return read_unicode_escape(out);
        default: return false;
    }
    if (out) out->push_back(decoded);
    return true;
}

bool JsonCursor::read_hex4(char32_t& value) {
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
bool JsonCursor::read_unicode_escape(std::string* out) {
    char32_t code_point;
    if (!read_hex4(code_point)) return false;
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) return false;  // a low half alone
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
        char32_t low;
        if (!take('\\') || !take('u') || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
        code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    if (out) text::append_code_point(*out, code_point);
    return true;
}

}  // namespace orindel
