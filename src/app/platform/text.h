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

// CR LF and a lone CR become LF.
std::string normalize_line_ends(std::string_view text);

// LF written as the system's native line end (CR LF on Windows).
std::string to_native_line_ends(std::string_view text, SystemName system = current_system());

// Whether the code point is white space in the sense of the usual Unicode
// trimming (the space separators, the C0 separators, TAB to CR, NEL, LS, PS).
bool is_unicode_space(char32_t code_point);

// `text` without white space at either end.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Full Unicode lower-casing (root locale, never the process locale); ASCII
// text takes a fast path. Invalid UTF-8 is replaced first.
std::string lower(std::string_view text);

// The lines of `text`, split at each of these breaks: LF, CR LF (one break),
// a lone CR, VT, FF, U+001C to U+001E, NEL, U+2028 and U+2029. The breaks are
// not part of the lines; a break at the very end starts no further line, so
// an empty text has no lines and a text of one break has one empty line.
std::vector<std::string_view> split_lines(std::string_view text);

// Byte length of the white-space character (is_unicode_space) that starts at
// `offset`, or 0 when another character stands there. Reads only complete,
// well-formed sequences, so any bytes are safe to scan.
std::size_t white_space_length(std::string_view text, std::size_t offset);

// Appends `text` trimmed, with every inner run of white space replaced by one
// space (U+0020).
void append_collapsed_white_space(std::string& out, std::string_view text);

// Number of code points; the first `count` code points.
std::size_t code_point_count(std::string_view text);
std::string_view first_code_points(std::string_view text, std::size_t count);

// Decodes one code point at `offset` (valid UTF-8 assumed), advancing it; a
// sequence cut off by the end of `text` advances it to the end.
char32_t next_code_point(std::string_view text, std::size_t& offset);
void append_code_point(std::string& out, char32_t code_point);

}  // namespace orindel::text
