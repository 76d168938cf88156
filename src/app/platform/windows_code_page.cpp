/*
 * Maps a charset name to a Windows code page number: the name is reduced to its lower-case ASCII
 * letters and digits, then compared with each key of a fixed table of names and aliases in turn,
 * and the first match gives the code page.
 */
#include "app/platform/windows_code_page.h"

#include <string>

namespace orindel::charset {

namespace {

struct NamedCodePage {
    // Keys are stored already reduced, because the lookup compares the reduced name with them byte
    // for byte; a key holding an upper-case letter or punctuation could never match.
    std::string_view name;  // lower-case letters and digits only
    unsigned code_page;
};

// Several aliases share one code page; the table is searched from start to end, so if a key
// appeared twice its first row would win.
constexpr NamedCodePage CODE_PAGES[] = {
    {"utf8", CODE_PAGE_UTF8},
    {"utf16le", CODE_PAGE_UTF16LE},
    {"utf16be", CODE_PAGE_UTF16BE},
    // Japanese
    {"shiftjis", 932}, {"sjis", 932}, {"xsjis", 932}, {"mskanji", 932}, {"csshiftjis", 932},
    {"windows31j", 932}, {"cswindows31j", 932}, {"cp932", 932}, {"ms932", 932},
    {"eucjp", 20932}, {"xeucjp", 20932}, {"cseucpkdfmtjapanese", 20932},
    {"iso2022jp", 50220}, {"csiso2022jp", 50220},
    // Chinese
    {"gbk", 936}, {"gb2312", 936}, {"csgb2312", 936}, {"euccn", 936}, {"xeuccn", 936},
    {"cp936", 936}, {"ms936", 936}, {"windows936", 936},
    {"gb18030", 54936},
    {"big5", 950}, {"csbig5", 950}, {"cnbig5", 950}, {"xxbig5", 950}, {"cp950", 950},
    // Korean
    {"euckr", 949}, {"cseuckr", 949}, {"ksc56011987", 949}, {"ksc5601", 949}, {"cp949", 949},
    {"uhc", 949}, {"windows949", 949},
    {"iso2022kr", 50225}, {"csiso2022kr", 50225},
    // ISO 8859
    {"iso88591", 28591}, {"latin1", 28591}, {"l1", 28591}, {"isoir100", 28591}, {"cp819", 28591},
    {"ibm819", 28591}, {"csisolatin1", 28591},
    {"iso88592", 28592}, {"latin2", 28592}, {"l2", 28592}, {"csisolatin2", 28592},
    {"iso88593", 28593}, {"iso88594", 28594},
    {"iso88595", 28595}, {"cyrillic", 28595}, {"csisolatincyrillic", 28595},
    {"iso88596", 28596}, {"arabic", 28596},
    {"iso88597", 28597}, {"greek", 28597},
    {"iso88598", 28598}, {"hebrew", 28598},
    {"iso88599", 28599}, {"latin5", 28599}, {"l5", 28599},
    {"iso885913", 28603},
    {"iso885915", 28605}, {"latin9", 28605},
    // Windows and DOS code pages
    {"windows1250", 1250}, {"cp1250", 1250},
    {"windows1251", 1251}, {"cp1251", 1251},
    {"windows1252", 1252}, {"cp1252", 1252},
    {"windows1253", 1253}, {"cp1253", 1253},
    {"windows1254", 1254}, {"cp1254", 1254},
    {"windows1255", 1255}, {"cp1255", 1255},
    {"windows1256", 1256}, {"cp1256", 1256},
    {"windows1257", 1257}, {"cp1257", 1257},
    {"windows1258", 1258}, {"cp1258", 1258},
    {"windows874", 874}, {"cp874", 874}, {"tis620", 874},
    {"ibm437", 437}, {"cp437", 437},
    {"ibm850", 850}, {"cp850", 850},
    {"ibm866", 866}, {"cp866", 866},
    {"koi8r", 20866}, {"cskoi8r", 20866},
    {"koi8u", 21866},
    {"usascii", 20127}, {"ascii", 20127}, {"csascii", 20127}, {"iso646us", 20127}, {"ansix341968", 20127},
    {"us", 20127},
};

// The name as ICU compares names: lower-case letters and digits only.
std::string comparable_name(std::string_view charset) {
    // Example: "Shift_JIS" loses the underscore and lowers to "shiftjis", and "ISO-8859-1" becomes
    // "iso88591". Every other byte, including each byte of a non-ASCII character, is dropped.
    std::string name;
    for (char c : charset) {
        if (c >= 'A' && c <= 'Z') name.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name.push_back(c);
    }
    return name;
}

}  // namespace

std::optional<unsigned> windows_code_page(std::string_view charset) {
    // A name made only of punctuation reduces to an empty text, which no key equals, so it gives
    // nothing.
    const std::string name = comparable_name(charset);
    for (const NamedCodePage& entry : CODE_PAGES)
        if (entry.name == name) return entry.code_page;
    return std::nullopt;
}

}  // namespace orindel::charset
