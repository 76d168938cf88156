/*
 * UTF-8 text helpers: validation with error reports, decoding with replacement, line-end detection
 * and conversion, line splitting, trimming and collapsing of Unicode white space, lower-casing,
 * and keyword matching built on it. The hot scans test eight bytes at a time through load_word and
 * bit masks, dropping to one byte at a time only where a word may hold a byte of interest. White
 * space has one definition, is_unicode_space for code points and white_space_length for their
 * UTF-8 forms, which may_start_white_space and INERT_BYTES must stay in step with. next_code_point
 * and append_lower do not check their input, so lower replaces invalid sequences first.
 */
#include "app/platform/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/platform/charset_decoder.h"
#include "app/platform/unicode_case.h"

namespace orindel::text {

namespace {

// The top bit of each of the eight bytes; a word ANDed with it is non-zero exactly when some byte
// is 0x80 or above.
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ull;

std::uint64_t load_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether any of the eight bytes is below `limit` (at most 0x80) or is not
// ASCII: a quick test that a word holds none of the bytes a scan looks for.
bool holds_byte_below_or_high(std::uint64_t word, unsigned limit) {
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    // Subtracting limit from every byte sets the top bit of a byte that was below it, & ~word
    // drops bytes that were high to begin with, and | word adds those back. A zero result means
    // every byte is ASCII and at least limit; a set bit sends the caller to a byte-by-byte test.
    return (((word - ONES * limit) & ~word) | word) & HIGH_BITS;
}

// Length of a valid sequence starting at `i`, or 0 with `error` filled.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t i, Utf8Error& error) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // Lead bytes C0, C1 and F5 to FF never start a valid sequence; E0, ED, F0 and F4 narrow the
    // second byte's range to refuse overlong forms, surrogates and code points above U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) need = 2;
    else if (lead == 0xE0) { need = 3; low = 0xA0; }
    else if (lead >= 0xE1 && lead <= 0xEC) need = 3;
    else if (lead == 0xED) { need = 3; high = 0x9F; }
    else if (lead >= 0xEE && lead <= 0xEF) need = 3;
    else if (lead == 0xF0) { need = 4; low = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3) need = 4;
    else if (lead == 0xF4) { need = 4; high = 0x8F; }
    else {
        error = {i, 1, lead, "invalid start byte"};
        return 0;
    }
    // On failure error.length is k, the bytes read before the fault, so a replacing decoder skips
    // the lead and its good continuations and restarts at the byte that broke the sequence: for E2
    // 28 the length is 1, and 28 is read again as '('.
    for (std::size_t k = 1; k < need; ++k) {
        if (i + k >= bytes.size()) {
            error = {i, k, lead, "unexpected end of data"};
            return 0;
        }
        unsigned char c = at(i + k);
        unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) {
            error = {i, k, lead, "invalid continuation byte"};
            return 0;
        }
    }
    return need;
}

// Lowers each line byte with ascii_lower and compares; the needle must already be lower-case and
// non-empty, since its first byte is read without a check.
bool contains_ascii_ignoring_case(std::string_view line, std::string_view lowered_needle) {
    if (lowered_needle.size() > line.size()) return false;
    const char first = lowered_needle[0];
    const std::size_t last_start = line.size() - lowered_needle.size();
    for (std::size_t i = 0; i <= last_start; ++i) {
        if (ascii_lower(line[i]) != first) continue;
        std::size_t k = 1;
        while (k < lowered_needle.size() && ascii_lower(line[i + k]) == lowered_needle[k]) ++k;
        if (k == lowered_needle.size()) return true;
    }
    return false;
}

// Gives 0 past the end, a byte that is neither a line break nor white space, so look-ahead tests
// fail there instead of reading out of range.
unsigned byte_at(std::string_view text, std::size_t offset) {
    return offset < text.size() ? static_cast<unsigned char>(text[offset]) : 0u;
}

// Whether a white-space character may start with this byte (a quick test
// before the exact one).
constexpr bool may_start_white_space(char c) {
    unsigned byte = static_cast<unsigned char>(c);
    // Every line break and every white-space character of is_unicode_space starts with a byte up
    // to 0x20, with C2 (U+0085, U+00A0), or with E1 to E3.
    return byte <= 0x20 || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3);
}

// Byte length of the line break that starts at `offset`, or 0.
std::size_t line_break_length(std::string_view text, std::size_t offset) {
    // The breaks are LF, VT, FF, the separators 1C to 1E, CR or CR LF, and the UTF-8 forms of
    // U+0085, U+2028 and U+2029; 1F and the other controls are not breaks.
    switch (byte_at(text, offset)) {
        case '\n': case 0x0B: case 0x0C: case 0x1C: case 0x1D: case 0x1E:
            return 1;
        case '\r':
            return byte_at(text, offset + 1) == '\n' ? 2 : 1;
        case 0xC2:  // NEL
            return byte_at(text, offset + 1) == 0x85 ? 2 : 0;
        case 0xE2: {  // U+2028, U+2029
            unsigned third = byte_at(text, offset + 2);
            return byte_at(text, offset + 1) == 0x80 && (third == 0xA8 || third == 0xA9) ? 3 : 0;
        }
        default:
            return 0;
    }
}

}  // namespace

bool is_ascii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8)
        if (load_word(p) & HIGH_BITS) return false;
    for (; n > 0; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

bool has_non_ascii_lowering_to_ascii(std::string_view text) {
    // These two characters lower to text holding ASCII letters, so a line that contains them can
    // match an ASCII needle only after full lowering.
    static constexpr std::string_view dotted_capital_i = "\xC4\xB0", kelvin_sign = "\xE2\x84\xAA";
    return text.find(dotted_capital_i) != std::string_view::npos ||
           text.find(kelvin_sign) != std::string_view::npos;
}

bool is_case_stable(char32_t code_point) {
    return code_point != 0x0307 && code_point != 0xFFFD && !unicode::is_cased(code_point);
}

// Finds the longest stretch of case-stable code points in one pass: run_start moves past each
// unstable code point, and the best is updated after each stable one. Example: in "ab12" both
// letters are cased, so the result is "12", start 2, length 2. The first of equal runs wins.
std::string_view longest_case_stable_run(std::string_view text) {
    std::size_t best_start = 0, best_length = 0, run_start = 0, offset = 0;
    while (offset < text.size()) {
        if (!is_case_stable(next_code_point(text, offset))) {
            run_start = offset;
            continue;
        }
        if (offset - run_start > best_length) {
            best_start = run_start;
            best_length = offset - run_start;
        }
    }
    return text.substr(best_start, best_length);
}

// Keeps the needle lowered when ignoring case, otherwise with invalid sequences replaced;
// needle_is_ascii_ chooses the fast paths in matches.
KeywordMatcher::KeywordMatcher(std::string_view keyword, bool ignore_case)
    : needle_(ignore_case ? lower(keyword) : decode_utf8_replacing(keyword)),
      ignore_case_(ignore_case),
      needle_is_ascii_(is_ascii(needle_)) {}

bool KeywordMatcher::matches(std::string_view line) const {
    if (!ignore_case_) return line.find(needle_) != std::string_view::npos;
    if (needle_.empty()) return true;
    // With an ASCII needle the byte-wise search is exact unless the line holds a character that
    // lowers into ASCII; that case, and a non-ASCII needle against a non-ASCII line, lower the
    // whole line.
    if (needle_is_ascii_) {
        if (!has_non_ascii_lowering_to_ascii(line)) return contains_ascii_ignoring_case(line, needle_);
    } else if (is_ascii(line)) {
        return false;  // lower() keeps an ASCII line ASCII
    }
    return lower(line).find(needle_) != std::string::npos;
}

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
    std::size_t i = 0;
    Utf8Error error;
    while (i < bytes.size()) {
        if (i + 8 <= bytes.size() && !(load_word(bytes.data() + i) & HIGH_BITS)) {
            i += 8;  // eight ASCII bytes at once
            continue;
        }
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        // A byte at or above 0x80 must start a whole sequence; the first one that fails ends the
        // scan with its error.
        std::size_t length = valid_sequence_length(bytes, i, error);
        if (length == 0) return error;
        i += length;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes); }

std::string describe_utf8_error(const Utf8Error& error) {
    // snprintf cuts off a message longer than the buffer. A multi-byte error reports a range, so
    // position 5 with length 2 gives "position 5-6"; a single byte reports its value.
    char text[160];
    if (error.length > 1)
        std::snprintf(text, sizeof text, "'utf-8' codec can't decode bytes in position %zu-%zu: %s",
                      error.position, error.position + error.length - 1, error.reason.c_str());
    else
        std::snprintf(text, sizeof text, "'utf-8' codec can't decode byte 0x%02x in position %zu: %s",
                      error.byte, error.position, error.reason.c_str());
    return text;
}

std::string decode_utf8_replacing(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0, valid_from = 0;
    Utf8Error error;
    // valid_from marks the start of the pending valid stretch, which is appended in one piece when
    // an error or the end is reached.
    while (i < bytes.size()) {
        std::size_t length = valid_sequence_length(bytes, i, error);
        if (length == 0) {
            // Each invalid sequence becomes one U+FFFD and is skipped by error.length bytes: a
            // trailing E2 82 gives one U+FFFD for both bytes.
            out.append(bytes.substr(valid_from, i - valid_from)).append("\xEF\xBF\xBD");
            i += error.length;
            valid_from = i;
            continue;
        }
        i += length;
    }
    out.append(bytes.substr(valid_from));
    return out;
}

bool names_utf8(std::string_view charset) {
    const std::string name = ascii_lower(charset);
    // The name is compared in lower case, so "UTF-8" qualifies, and an empty name also counts as
    // UTF-8.
    return name.empty() || name == "utf-8" || name == "utf8";
}

std::string decode_replacing(std::string_view bytes, std::string_view charset) {
    // The common case, told without the system's converter.
    if (names_utf8(charset)) return decode_utf8_replacing(bytes);
    // When the charset converter gives no result, the bytes are decoded as UTF-8 with replacement.
    if (std::optional<std::string> decoded = charset::decode_replacing(bytes, charset)) return *decoded;
    return decode_utf8_replacing(bytes);
}

// Turns each CR LF and each lone CR into LF, copying the text between them in one piece; other
// line breaks stay as they are.
std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    while (true) {
        std::size_t cr = text.find('\r', from);
        if (cr == std::string_view::npos) break;
        out.append(text.substr(from, cr - from)).push_back('\n');
        from = cr + 1;
        if (from < text.size() && text[from] == '\n') ++from;
    }
    out.append(text.substr(from));
    return out;
}

void normalize_line_ends_in_place(std::string& text) {
    // Nothing changes without a CR; otherwise bytes are compacted forward from the first CR, with
    // to never ahead of from, so the string is rewritten in place and resized at the end.
    std::size_t from = text.find('\r');
    if (from == std::string::npos) return;
    std::size_t to = from;
    while (from < text.size()) {
        char c = text[from++];
        if (c == '\r') {
            c = '\n';
            if (from < text.size() && text[from] == '\n') ++from;
        }
        text[to++] = c;
    }
    text.resize(to);
}

LineEnd native_line_end(SystemName system) {
    return system == SystemName::Windows ? LineEnd::CrLf : LineEnd::Lf;
}

// nullopt when the text has no line end, mixes CR LF with LF, or holds a lone CR. Example:
// "a\r\nb\n" sees CrLf, then Lf, and gives nullopt.
std::optional<LineEnd> uniform_line_end(std::string_view text) {
    std::optional<LineEnd> seen;
    for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
         at = text.find_first_of("\r\n", at + 1)) {
        LineEnd here = LineEnd::Lf;
        if (text[at] == '\r') {
            if (at + 1 == text.size() || text[at + 1] != '\n') return std::nullopt;  // a lone CR
            here = LineEnd::CrLf;
            ++at;
        }
        if (seen && *seen != here) return std::nullopt;
        seen = here;
    }
    return seen;
}

std::string with_line_ends(std::string_view text, LineEnd line_end) {
    const std::string_view written = line_end == LineEnd::CrLf ? "\r\n" : "\n";
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is dropped and its LF rewritten, so existing pairs are not
        // doubled; a lone CR is copied as it is.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n') out.append(written);
        else out.push_back(text[i]);
    }
    return out;
}

std::string to_native_line_ends(std::string_view text, SystemName system) {
    return with_line_ends(text, native_line_end(system));
}

bool is_unicode_space(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    if (c >= 0x1C && c <= 0x20) return true;
    switch (c) {
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes one code point from the lead byte's length bits without validating continuations; offset
// must be inside text. A sequence cut off by the end decodes from the bytes present, and offset
// stops at text.size(). Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
char32_t next_code_point(std::string_view text, std::size_t& offset) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = at(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = lead & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < need && offset + k < text.size(); ++k) cp = (cp << 6) | (at(offset + k) & 0x3F);
    offset = std::min(offset + need, text.size());
    return cp;
}

// Encodes cp in one to four bytes chosen by its range; 0xE9 gives C3 A9.
void append_code_point(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Every line break starts with a byte below 0x1F or a non-ASCII one.
        if (i + 8 <= text.size() && !holds_byte_below_or_high(load_word(text.data() + i), 0x1F)) {
            i += 8;
            continue;
        }
        std::size_t length = line_break_length(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        // Each line excludes its break; CR LF is one break of two bytes, so no empty line appears
        // between them.
        lines.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    // A text ending with a break yields no trailing empty line, and empty text yields no lines.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// The UTF-8 forms of the white space of is_unicode_space, matched byte by
// byte: this runs over every character of whole files, and never reads past
// a sequence that the text cuts off.
std::size_t white_space_length(std::string_view text, std::size_t offset) {
    unsigned lead = byte_at(text, offset);
    if (lead < 0x80) return is_unicode_space(lead) ? 1 : 0;  // 0 past the end
    unsigned second = byte_at(text, offset + 1);
    unsigned third = byte_at(text, offset + 2);
    switch (lead) {
        case 0xC2:  // U+0085, U+00A0
            return second == 0x85 || second == 0xA0 ? 2 : 0;
        case 0xE1:  // U+1680
            return second == 0x9A && third == 0x80 ? 3 : 0;
        case 0xE2:  // U+2000 to U+200A, U+2028, U+2029, U+202F; U+205F
            if (second == 0x80)
                return (third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF ? 3 : 0;
            return second == 0x81 && third == 0x9F ? 3 : 0;
        case 0xE3:  // U+3000
            return second == 0x80 && third == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

namespace {

// Calls `run(start, end)` for each stretch of `text` between white space, in
// order: what stays of a text whose white space is collapsed.
template <typename Run>
void for_each_run_between_white_space(std::string_view text, Run&& run) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Leading white space and each gap are skipped without output, so neither the text's ends
        // nor the width of a gap reach run.
        if (std::size_t space = white_space_length(text, i)) {
            i += space;
            continue;
        }
        std::size_t start = i;
        // The byte at start is known not to begin white space, so the scan steps past it before
        // testing; the continuation bytes 80 to BF never begin white space.
        do {
            ++i;
            // White space starts with a byte up to 0x20 or a non-ASCII one.
            while (i + 8 <= text.size() && !holds_byte_below_or_high(load_word(text.data() + i), 0x21)) i += 8;
        } while (i < text.size() && (!may_start_white_space(text[i]) || white_space_length(text, i) == 0));
        run(start, i);
    }
}

}  // namespace

// Joins the stretches with one U+0020 each and drops white space at both ends; nothing is appended
// when text has no stretch.
void append_collapsed_white_space(std::string& out, std::string_view text) {
    bool wrote_any = false;
    for_each_run_between_white_space(text, [&](std::size_t start, std::size_t end) {
        if (wrote_any) out.push_back(' ');
        out.append(text.substr(start, end - start));
        wrote_any = true;
    });
}

// Returns a view of text itself when the collapsed form is already a part of it; otherwise it
// appends the collapsed form to buffer and returns a view into buffer, valid until buffer next
// grows. Example: " a b " gives a view of "a b", while "a  b" goes to buffer.
std::string_view collapse_white_space(std::string_view text, std::string& buffer) {
    std::size_t first = std::string_view::npos, last_end = 0;
    bool single_spaces = true;  // every gap between the stretches is one U+0020
    for_each_run_between_white_space(text, [&](std::size_t start, std::size_t end) {
        if (first == std::string_view::npos)
            first = start;
        else if (start != last_end + 1 || text[last_end] != ' ')
            single_spaces = false;
        last_end = end;
    });
    if (first == std::string_view::npos) return {};
    if (single_spaces) return text.substr(first, last_end - first);
    const std::size_t start = buffer.size();
    append_collapsed_white_space(buffer, text);
    return std::string_view(buffer).substr(start);
}

namespace {

// Bytes with which neither white space nor a line break can start: the
// scans below step over them one at a time without a further test.
constexpr auto INERT_BYTES = [] {
    std::array<bool, 256> inert{};
    for (unsigned byte = 0; byte < 256; ++byte) inert[byte] = !may_start_white_space(static_cast<char>(byte));
    return inert;
}();

bool is_inert(char c) { return INERT_BYTES[static_cast<unsigned char>(c)]; }

// The ASCII white space that is not a line break: tab, U+001F and space; every other ASCII
// white-space byte is a line break.
bool is_ascii_inline_space(char c) { return c == ' ' || c == '\t' || c == '\x1f'; }

}  // namespace

void split_collapsed_lines(std::string_view text, std::vector<std::string_view>& lines,
                           std::vector<std::string_view>& collapsed, std::string& buffer) {
    // A line's collapsed form is never longer than the line, so this reserve keeps buffer from
    // reallocating during the call, and the views pushed into collapsed stay valid.
    buffer.reserve(buffer.size() + text.size());
    const std::size_t expected = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    lines.reserve(lines.size() + expected);
    collapsed.reserve(collapsed.size() + expected);
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    // Each pass reads one line and pushes one entry to lines and one to collapsed, so both vectors
    // stay in step; the line's break is skipped last.
    while (i < size) {
        const std::size_t line_start = i;
        // The stretches between white space: where the first starts, where
        // the last ends, and whether every gap between them is one U+0020
        // (then the collapsed form is a part of the line).
        std::size_t first = std::string_view::npos, last_end = 0, break_length = 0;
        bool single_spaces = true;
        while (i < size) {
            // White space up to the next stretch, or the line's end.
            const std::size_t gap_start = i;
            while (i < size && !is_inert(bytes[i])) {
                if (is_ascii_inline_space(bytes[i])) {
                    ++i;
                } else if ((break_length = line_break_length(text, i)) != 0) {
                    break;
                } else if (const std::size_t space = white_space_length(text, i)) {
                    i += space;
                } else {
                    break;  // another character starts here
                }
            }
            if (i == size || break_length != 0) break;
            if (first == std::string_view::npos)
                first = i;
            else if (i - gap_start != 1 || bytes[gap_start] != ' ')
                single_spaces = false;
            // The stretch itself.
            for (++i; i < size; ++i) {
                if (is_inert(bytes[i])) continue;
                if (is_ascii_inline_space(bytes[i]) || line_break_length(text, i) != 0 ||
                    white_space_length(text, i) != 0)
                    break;
            }
            last_end = i;
        }
        const std::string_view line = text.substr(line_start, i - line_start);
        lines.push_back(line);
        // An empty or all-white line collapses to an empty view. When every gap is one space the
        // collapsed form is a view of text; otherwise it is built in buffer.
        if (first == std::string_view::npos) {
            collapsed.emplace_back();
        } else if (single_spaces) {
            collapsed.push_back(text.substr(first, last_end - first));
        } else {
            const std::size_t start = buffer.size();
            append_collapsed_white_space(buffer, line);
            collapsed.push_back(std::string_view(buffer).substr(start));
        }
        i += break_length;
    }
}

std::string_view trim_start(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = offset;
        if (!is_unicode_space(next_code_point(text, next))) break;
        offset = next;
    }
    return text.substr(offset);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        // Steps back over continuation bytes to the lead byte of the last code point, then decodes
        // it forward from a copy of that offset to test it.
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        if (!is_unicode_space(next_code_point(text, probe))) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

namespace {

// Whether the code point before `offset` counts as a cased letter for the
// Final_Sigma rule, looking past case-ignorable code points (a code point
// that is both is passed over, as ICU does).
bool cased_letter_before(std::string_view text, std::size_t offset) {
    // Walks back one code point at a time, passing over case-ignorable ones, and judges by the
    // first that is not; reaching the start means no cased letter.
    while (offset > 0) {
        std::size_t start = offset - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        const char32_t code_point = next_code_point(text, probe);
        if (!unicode::is_case_ignorable(code_point)) return unicode::is_cased(code_point);
        offset = start;
    }
    return false;
}

bool cased_letter_after(std::string_view text, std::size_t offset) {
    while (offset < text.size()) {
        const char32_t code_point = next_code_point(text, offset);
        if (!unicode::is_case_ignorable(code_point)) return unicode::is_cased(code_point);
    }
    return false;
}

// Lower-cases valid UTF-8 `text` into `out`, with the Final_Sigma rule: a
// capital sigma after a cased letter and before none (case-ignorable code
// points between do not count) ends a word and lowers to the final form.
void append_lower(std::string& out, std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char byte = text[offset];
        if (static_cast<unsigned char>(byte) < 0x80) {
            out.push_back(ascii_lower(byte));
            ++offset;
            continue;
        }
        const std::size_t start = offset;
        const char32_t code_point = next_code_point(text, offset);
        if (code_point == unicode::CAPITAL_SIGMA) {
            // Example: in ΟΔΟΣ the last Σ follows Ο and has no cased letter after it, so it
            // becomes ς; a Σ standing alone has nothing cased before it and becomes σ.
            const bool ends_word = cased_letter_before(text, start) && !cased_letter_after(text, offset);
            append_code_point(out, ends_word ? unicode::SMALL_FINAL_SIGMA : unicode::SMALL_SIGMA);
            continue;
        }
        const unicode::LowerCase lowered = unicode::lower_code_point(code_point);
        // A code point that lowers to itself is copied as its original bytes; otherwise its
        // lowering, one or more code points, is encoded afresh.
        if (lowered.size == 1 && lowered.code_points[0] == code_point)
            out.append(text.substr(start, offset - start));
        else
            for (std::size_t k = 0; k < lowered.size; ++k) append_code_point(out, lowered.code_points[k]);
    }
}

}  // namespace

std::string lower(std::string_view text) {
    // ASCII text takes the byte-wise path; invalid UTF-8 is first decoded with replacement, since
    // append_lower decodes without checks.
    if (is_ascii(text)) return ascii_lower(text);
    std::string replaced;
    if (!is_valid_utf8(text)) {
        replaced = decode_utf8_replacing(text);
        text = replaced;
    }
    std::string out;
    out.reserve(text.size());
    append_lower(out, text);
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

// Counts every byte that is not a continuation byte 80 to BF, so a valid sequence counts once: "é"
// as C3 A9 counts 1.
std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Takes count code points by stepping over each lead byte and the continuation bytes after it; a
// count past the end gives the whole text.
std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    while (offset < text.size() && count > 0) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        --count;
    }
    return text.substr(0, offset);
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view first_bytes_whole(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    // Step back over continuation bytes (at most three) to the lead byte of
    // the sequence that the cut would split.
    std::size_t end = max_bytes;
    // Example: "aé" is 61 C3 A9; with max_bytes 2, text[2] is A9, a continuation byte, so end
    // steps back to 1 and the result is "a".
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
    return text.substr(0, end);
}

}  // namespace orindel::text
