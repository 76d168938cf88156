#include "app/platform/text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orindel::text {

namespace {

// Length of a valid sequence starting at `i`, or 0 with `error` filled.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t i, Utf8Error& error) {
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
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

unsigned byte_at(std::string_view text, std::size_t offset) {
    return offset < text.size() ? static_cast<unsigned char>(text[offset]) : 0u;
}

// Whether a white-space character may start with this byte (a quick test
// before the exact one).
bool may_start_white_space(char c) {
    unsigned byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3);
}

// Byte length of the line break that starts at `offset`, or 0.
std::size_t line_break_length(std::string_view text, std::size_t offset) {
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

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::optional<Utf8Error> find_utf8_error(std::string_view bytes) {
    std::size_t i = 0;
    Utf8Error error;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = valid_sequence_length(bytes, i, error);
        if (length == 0) return error;
        i += length;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes); }

std::string describe_utf8_error(const Utf8Error& error) {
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
    std::size_t i = 0;
    Utf8Error error;
    while (i < bytes.size()) {
        std::size_t length = valid_sequence_length(bytes, i, error);
        if (length == 0) {
            out.append("\xEF\xBF\xBD");
            i += error.length;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string to_native_line_ends(std::string_view text, SystemName system) {
    if (system != SystemName::Windows) return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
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
        std::size_t length = line_break_length(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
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

void append_collapsed_white_space(std::string& out, std::string_view text) {
    bool space_pending = false;
    bool wrote_any = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::size_t space = white_space_length(text, i)) {
            space_pending = wrote_any;
            i += space;
            continue;
        }
        if (space_pending) out.push_back(' ');
        space_pending = false;
        std::size_t start = i;
        do ++i;
        while (i < text.size() && (!may_start_white_space(text[i]) || white_space_length(text, i) == 0));
        out.append(text.substr(start, i - start));
        wrote_any = true;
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
        std::size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        if (!is_unicode_space(next_code_point(text, probe))) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string lower(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    std::string valid = decode_utf8_replacing(text);
    UErrorCode status = U_ZERO_ERROR;
    int32_t utf16_length = 0;
    u_strFromUTF8(nullptr, 0, &utf16_length, valid.data(), static_cast<int32_t>(valid.size()), &status);
    std::vector<UChar> source(static_cast<std::size_t>(utf16_length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(source.data(), static_cast<int32_t>(source.size()), &utf16_length, valid.data(),
                  static_cast<int32_t>(valid.size()), &status);
    std::vector<UChar> lowered(static_cast<std::size_t>(utf16_length) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t lowered_length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()),
                                          source.data(), utf16_length, "", &status);
    if (U_FAILURE(status)) return valid;
    std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lowered.data(), lowered_length,
                &status);
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string_view first_code_points(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    while (offset < text.size() && count > 0) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        --count;
    }
    return text.substr(0, offset);
}

}  // namespace orindel::text
