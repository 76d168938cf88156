/*
 * Converts between the program's UTF-8 and UTF-16 in plain code: the UTF-8 side is first made
 * valid by replacement and then walked one code point at a time, and the UTF-16 side pairs
 * surrogates and turns any unpaired one into U+FFFD.
 */
#include "app/platform/utf16.h"

#include "app/platform/text.h"

namespace orindel::text {

std::u16string utf16_from_utf8(std::string_view utf8) {
    // Replacing first means next_code_point only ever sees valid UTF-8.
    const std::string valid = decode_utf8_replacing(utf8);
    std::u16string out;
    out.reserve(valid.size());
    for (std::size_t offset = 0; offset < valid.size();) {
        char32_t code_point = next_code_point(valid, offset);
        if (code_point < 0x10000) {
            out.push_back(static_cast<char16_t>(code_point));
        } else {
            // Example: U+1F600 minus 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D and its
            // low ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
            code_point -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
        }
    }
    return out;
}

std::string utf8_from_utf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low_follows = i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
        if (high && low_follows) {
            append_code_point(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_code_point(out, 0xFFFD);
        } else {
            append_code_point(out, unit);
        }
    }
    return out;
}

}  // namespace orindel::text
