#pragma once
// UTF-16, the text of the Windows system calls, from and to the program's
// UTF-8. Plain code rather than a system call, so both builds share it and
// its tests run on both.
#include <string>
#include <string_view>

namespace orindel::text {

// Each maximal invalid subsequence of `utf8` becomes U+FFFD, as in
// decode_utf8_replacing().
std::u16string utf16_from_utf8(std::string_view utf8);

// A surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view utf16);

// The same with wchar_t, the unit of the Windows API (16 bits there).
inline std::wstring wide_from_utf8(std::string_view utf8) {
    std::u16string units = utf16_from_utf8(utf8);
    return std::wstring(units.begin(), units.end());
}
inline std::string utf8_from_wide(std::wstring_view wide) {
    return utf8_from_utf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace orindel::text
