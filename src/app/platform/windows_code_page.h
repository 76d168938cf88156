#pragma once
// The Windows code page of a charset name: what the Windows charset decoder
// hands to MultiByteToWideChar. A pure function, so every system can test it.
#include <optional>
#include <string_view>

namespace orindel::charset {

inline constexpr unsigned CODE_PAGE_UTF16LE = 1200;
inline constexpr unsigned CODE_PAGE_UTF16BE = 1201;
inline constexpr unsigned CODE_PAGE_UTF8 = 65001;

// The code page that decodes the charset named `charset`, an IANA name or a
// common alias, compared as ICU compares them: in any case, and without the
// characters other than letters and digits ("Shift_JIS", "shift-jis" and
// "SHIFTJIS" are one name). Nothing for a name it does not know.
//
// EUC-KR gives 949, the Windows superset of EUC-KR that decodes every EUC-KR
// text alike, because MultiByteToWideChar knows no code page 51949; EUC-JP
// gives 20932 for the same reason (not 51932).
std::optional<unsigned> windows_code_page(std::string_view charset);

}  // namespace orindel::charset
