#include <gtest/gtest.h>

#include "app/platform/windows_code_page.h"

namespace orindel::charset {
namespace {

// The names the Windows charset decoder must know, spelt as files and HTTP
// headers spell them; names are compared without case and punctuation.
TEST(WindowsCodePage, IanaNamesAndAliases) {
    struct Case {
        const char* charset;
        std::optional<unsigned> code_page;
    } cases[] = {
        {"Shift_JIS", 932u}, {"shift-jis", 932u}, {"SJIS", 932u}, {"windows-31j", 932u}, {"CP932", 932u},
        {"EUC-JP", 20932u}, {"euc_jp", 20932u},
        {"ISO-2022-JP", 50220u},
        {"ISO-8859-1", 28591u}, {"latin1", 28591u}, {"iso_8859-1", 28591u},
        {"ISO-8859-15", 28605u}, {"ISO-8859-2", 28592u},
        {"windows-1252", 1252u}, {"CP1252", 1252u}, {"windows-1251", 1251u},
        {"GBK", 936u}, {"GB2312", 936u}, {"GB18030", 54936u},
        {"Big5", 950u},
        {"EUC-KR", 949u}, {"KS_C_5601-1987", 949u},
        {"UTF-16LE", CODE_PAGE_UTF16LE}, {"utf-16be", CODE_PAGE_UTF16BE},
        {"UTF-8", CODE_PAGE_UTF8}, {"utf8", CODE_PAGE_UTF8},
        {"KOI8-R", 20866u}, {"US-ASCII", 20127u},
        {"no-such-charset", std::nullopt}, {"", std::nullopt}, {"UTF-16", std::nullopt},
        {"ISO-8859-1x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(windows_code_page(c.charset), c.code_page) << c.charset;
}

}  // namespace
}  // namespace orindel::charset
