#include "app/platform/charset_decoder.h"

#include <windows.h>

#include <climits>

#include "app/platform/windows_code_page.h"

namespace orindel::charset {

namespace {

constexpr wchar_t REPLACEMENT_CHARACTER = 0xFFFD;
constexpr UINT CODE_PAGE_ASCII = 20127;

// The stateful code pages (ISO 2022 and the like) take no flags, so
// MultiByteToWideChar cannot report their invalid bytes.
bool takes_no_flags(UINT code_page) {
    return (code_page >= 50220 && code_page <= 50229) || (code_page >= 57002 && code_page <= 57011) ||
           code_page == 65000 || code_page == 42;
}

// Appends `bytes` converted to UTF-16; false, with nothing appended, when the
// conversion fails (with MB_ERR_INVALID_CHARS: when a byte is invalid).
bool append_wide(UINT code_page, DWORD flags, std::string_view bytes, std::wstring& wide) {
    const int size = static_cast<int>(bytes.size());
    const int count = MultiByteToWideChar(code_page, flags, bytes.data(), size, nullptr, 0);
    if (count <= 0) return false;
    const std::size_t at = wide.size();
    wide.resize(at + static_cast<std::size_t>(count));
    MultiByteToWideChar(code_page, flags, bytes.data(), size, wide.data() + at, count);
    return true;
}

// The text in UTF-16. MultiByteToWideChar puts a code page's own default
// character (often "?" or U+30FB) in place of invalid bytes; to write U+FFFD
// instead, a text with invalid bytes is converted one character at a time:
// the shortest run of at most four bytes that converts, else U+FFFD for one byte.
std::optional<std::wstring> decode_code_page(UINT code_page, std::string_view bytes) {
    std::wstring wide;
    if (code_page == CODE_PAGE_ASCII) {
        // MultiByteToWideChar takes the high bit off bytes above 0x7F rather
        // than call them invalid.
        for (char byte : bytes)
            wide.push_back(static_cast<unsigned char>(byte) < 0x80 ? static_cast<wchar_t>(byte) : REPLACEMENT_CHARACTER);
        return wide;
    }
    if (takes_no_flags(code_page)) {
        if (!append_wide(code_page, 0, bytes, wide)) return std::nullopt;
        return wide;
    }
    if (append_wide(code_page, MB_ERR_INVALID_CHARS, bytes, wide)) return wide;
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION) return std::nullopt;
    constexpr std::size_t LONGEST_CHARACTER = 4;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = 1;
        while (length <= LONGEST_CHARACTER && i + length <= bytes.size() &&
               !append_wide(code_page, MB_ERR_INVALID_CHARS, bytes.substr(i, length), wide))
            ++length;
        if (length > LONGEST_CHARACTER || i + length > bytes.size()) {
            wide.push_back(REPLACEMENT_CHARACTER);
            length = 1;
        }
        i += length;
    }
    return wide;
}

// UTF-16 code units from byte pairs; an odd last byte is replaced. Lone
// surrogates stay, for WideCharToMultiByte to replace.
std::wstring decode_utf16(std::string_view bytes, bool big_endian) {
    std::wstring wide;
    wide.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first));
    }
    if (bytes.size() % 2 != 0) wide.push_back(REPLACEMENT_CHARACTER);
    return wide;
}

// UTF-8 of UTF-16 text; lone surrogates become U+FFFD.
std::optional<std::string> to_utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), count, nullptr, nullptr);
    return out;
}

}  // namespace

std::optional<std::string> decode_replacing(std::string_view bytes, std::string_view charset) {
    const std::optional<unsigned> code_page = windows_code_page(charset);
    if (!code_page || *code_page == CODE_PAGE_UTF8 || bytes.size() > INT_MAX / 2) return std::nullopt;
    if (bytes.empty()) return std::string();
    if (*code_page == CODE_PAGE_UTF16LE || *code_page == CODE_PAGE_UTF16BE)
        return to_utf8(decode_utf16(bytes, *code_page == CODE_PAGE_UTF16BE));
    if (!IsValidCodePage(*code_page)) return std::nullopt;
    const std::optional<std::wstring> wide = decode_code_page(*code_page, bytes);
    if (!wide) return std::nullopt;
    return to_utf8(*wide);
}

}  // namespace orindel::charset
