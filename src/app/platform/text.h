#pragma once
// The one text module: UTF-8 checking and decoding, line ends, Unicode white
// space, full lower-casing and code-point counting. Every text the program
// reads or writes goes through here, so the rules live in one place.
//
// Texts are UTF-8 in std::string. Decoding "with replacement" turns each
// maximal invalid subsequence into U+FFFD, as the Unicode standard recommends
// (the same result as the common "replace" error handlers).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"

namespace orindel::text {

struct Utf8Error {
    std::size_t position = 0;  // offset of the first invalid byte
    std::size_t length = 1;    // bytes in the invalid subsequence
    unsigned char byte = 0;    // the byte at `position`
    std::string reason;        // "invalid start byte", "invalid continuation byte", "unexpected end of data"
};

// The first invalid sequence of `bytes`, or nothing when it is valid UTF-8.
std::optional<Utf8Error> find_utf8_error(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// "'utf-8' codec can't decode byte 0x{xx} in position {n}: {reason}"
std::string describe_utf8_error(const Utf8Error& error);

// Valid UTF-8 with every maximal invalid subsequence replaced by U+FFFD.
std::string decode_utf8_replacing(std::string_view bytes);

// Text in the named charset (an IANA name such as "Shift_JIS"), as valid
// UTF-8 with invalid bytes replaced. An empty name, "utf-8" and any name that
// is not a known charset decode as UTF-8.
std::string decode_replacing(std::string_view bytes, std::string_view charset);
// Whether decode_replacing() takes `charset` as UTF-8 by its name alone (an
// empty name, "utf-8" or "utf8" in any case): valid bytes then stay as they are.
bool names_utf8(std::string_view charset);

// CR LF and a lone CR become LF.
std::string normalize_line_ends(std::string_view text);
// The same within `text` itself, which never grows: no second copy of a
// large file.
void normalize_line_ends_in_place(std::string& text);

// The lines of `text` (valid UTF-8), broken at LF, CR, CR LF, VT, FF, the
// separators 0x1C to 0x1E, NEL, U+2028 and U+2029. The breaks are not part of
// the lines, and a break at the very end gives no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

enum class LineEnd { Lf, CrLf };

// The system's native line end: CR LF on Windows, LF elsewhere.
LineEnd native_line_end(SystemName system = current_system());

// The line end that every line break of `text` uses, or nothing when the text
// has no line break or mixes LF, CR LF and lone CR.
std::optional<LineEnd> uniform_line_end(std::string_view text);

// Every line end written as `line_end`. A CR LF pair that is already in the
// text counts as one line end, so it never turns into CR CR LF; a CR on its
// own is left as it is.
std::string with_line_ends(std::string_view text, LineEnd line_end);

// with_line_ends() with the system's native line end.
std::string to_native_line_ends(std::string_view text, SystemName system = current_system());

// Whether the code point is white space in the sense of the usual Unicode
// trimming (the space separators, the C0 separators, TAB to CR, NEL, LS, PS).
bool is_unicode_space(char32_t code_point);

// `text` without white space at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// `text` without spaces and tabs at either end: the blanks around the values
// of HTTP header fields and their parameters.
std::string_view trim_blanks(std::string_view text);

// Full Unicode lower-casing (root locale, never the process locale); ASCII
// text takes a fast path. Invalid UTF-8 is replaced first.
std::string lower(std::string_view text);

// Only A-Z lower-cased: for protocol words (media types, header values),
// suffixes and byte-wise keyword comparison.
inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
std::string ascii_lower(std::string_view text);
// ---- Searching lines for a keyword ---------------------------------------

// Whether every byte of `text` is below 0x80.
bool is_ascii(std::string_view text);

// Whether `text` holds one of the two non-ASCII characters whose lower() form
// holds ASCII: U+0130 (to "i" and U+0307) and U+212A KELVIN SIGN (to "k").
// Without them, the ASCII runs of lower(text) are exactly the ASCII runs of
// `text` with A-Z lowered, so an ASCII keyword can be sought byte by byte.
bool has_non_ascii_lowering_to_ascii(std::string_view text);

// Whether lower() of any text holds this code point only where the text
// itself holds it: it is not a cased letter, nor the U+0307 that U+0130
// lowers to, nor U+FFFD (which stands for replaced bytes).
bool is_case_stable(char32_t code_point);

// The longest run of case-stable code points of valid UTF-8 `text`.
std::string_view longest_case_stable_run(std::string_view text);

// One keyword tested against many lines: with `ignore_case`, whether
// lower(line) contains lower(keyword), else whether the line contains the
// keyword. ASCII lines, and lines whose only non-ASCII characters cannot
// lower into ASCII, are compared byte by byte without a Unicode round trip.
class KeywordMatcher {
public:
    KeywordMatcher(std::string_view keyword, bool ignore_case);

    // `line` must be valid UTF-8.
    bool matches(std::string_view line) const;

    // The text sought in (lowered) lines: lower(keyword) or the keyword.
    const std::string& needle() const { return needle_; }
    bool ignore_case() const { return ignore_case_; }
    bool needle_is_ascii() const { return needle_is_ascii_; }

private:
    std::string needle_;
    bool ignore_case_;
    bool needle_is_ascii_;
};

// Byte length of the white-space character (is_unicode_space) that starts at
// `offset`, or 0 when another character stands there. Reads only complete,
// well-formed sequences, so any bytes are safe to scan.
std::size_t white_space_length(std::string_view text, std::size_t offset);

// Appends `text` trimmed, with every inner run of white space replaced by one
// space (U+0020).
void append_collapsed_white_space(std::string& out, std::string_view text);

// The same collapsed form as a view: a part of `text` itself when trimming is
// all it takes (each inner gap is already one space), else what was appended
// to `buffer`. The view into `buffer` lasts as long as the buffer is not
// moved, so callers reserve room first.
std::string_view collapse_white_space(std::string_view text, std::string& buffer);

// The lines of split_lines() and, beside each, its form of
// collapse_white_space(), found in one pass over the bytes: this runs over
// both whole texts of every fix merge. The lines are appended to `lines`, the
// collapsed forms to `collapsed`; forms that are no part of the text are
// written to `buffer`, which this reserves room in first (collapsing never
// lengthens a line), so the views stay valid while it is not changed.
void split_collapsed_lines(std::string_view text, std::vector<std::string_view>& lines,
                           std::vector<std::string_view>& collapsed, std::string& buffer);

// Number of code points; the first `count` code points.
std::size_t code_point_count(std::string_view text);
std::string_view first_code_points(std::string_view text, std::size_t count);
// The first at most `max_bytes` bytes of `text`, without a code point cut in
// two at the end (a sequence that would be is left out whole).
std::string_view first_bytes_whole(std::string_view text, std::size_t max_bytes);

// Decodes one code point at `offset` (valid UTF-8 assumed), advancing it; a
// sequence cut off by the end of `text` advances it to the end.
char32_t next_code_point(std::string_view text, std::size_t& offset);
void append_code_point(std::string& out, char32_t code_point);

}  // namespace orindel::text
