#include <gtest/gtest.h>

#include "app/platform/text.h"

namespace orindel::text {
namespace {

TEST(Text, Utf8ErrorsAreDescribedLikeTheCommonDecoders) {
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {"\xff", "'utf-8' codec can't decode byte 0xff in position 0: invalid start byte"},
        {"ab\xe3\x81", "'utf-8' codec can't decode bytes in position 2-3: unexpected end of data"},
        {"\xe3\x81x", "'utf-8' codec can't decode bytes in position 0-1: invalid continuation byte"},
        {"\xe3x", "'utf-8' codec can't decode byte 0xe3 in position 0: invalid continuation byte"},
        {"\xed\xa0\x80", "'utf-8' codec can't decode byte 0xed in position 0: invalid continuation byte"},
        {"\xc0\xaf", "'utf-8' codec can't decode byte 0xc0 in position 0: invalid start byte"},
    };
    for (const Case& c : cases) {
        auto error = find_utf8_error(c.bytes);
        ASSERT_TRUE(error.has_value()) << c.message;
        EXPECT_EQ(describe_utf8_error(*error), c.message);
    }
    EXPECT_TRUE(is_valid_utf8("日本語 \xF0\x9F\x98\x80"));
}

TEST(Text, ReplacementUsesMaximalSubparts) {
    EXPECT_EQ(decode_utf8_replacing("a\xe3\x81x\xff"), "a\xEF\xBF\xBDx\xEF\xBF\xBD");
    EXPECT_EQ(decode_utf8_replacing("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(decode_utf8_replacing("ok"), "ok");
}

TEST(Text, LineEnds) {
    EXPECT_EQ(normalize_line_ends("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
    EXPECT_EQ(to_native_line_ends("a\nb\n", SystemName::Windows), "a\r\nb\r\n");
    EXPECT_EQ(to_native_line_ends("a\nb\n", SystemName::Other), "a\nb\n");
    // A CR LF that is already there is one line end, never CR CR LF; a lone CR stays.
    EXPECT_EQ(to_native_line_ends("a\r\nb\rc\r\n\r\n", SystemName::Windows), "a\r\nb\rc\r\n\r\n");
    EXPECT_EQ(to_native_line_ends("a\r\nb\rc\r\n\r\n", SystemName::Other), "a\nb\rc\n\n");
    EXPECT_EQ(to_native_line_ends("\r", SystemName::Windows), "\r");
}

TEST(Text, SplitLinesBreaksWhereUnicodeLineBoundariesAre) {
    using Lines = std::vector<std::string_view>;
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
        {"a\vb\fc\x1c" "d\x1d" "e\x1e" "f", {"a", "b", "c", "d", "e", "f"}},
        {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9", {"a", "b", "c"}},
        {"a\x1f" "b\tc\xC2\xA0" "d", {"a\x1f" "b\tc\xC2\xA0" "d"}},  // not breaks
        {"日本\n語", {"日本", "語"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(Text, TrimAndLower) {
    EXPECT_EQ(trim("\xE3\x80\x80 \t x y\xC2\xA0\n"), "x y");
    EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width space is not white space
    EXPECT_EQ(lower("ABC"), "abc");
    EXPECT_EQ(lower("ÄÖÜ İ ΣΑΣ"), "äöü i̇ σας");
    EXPECT_EQ(code_point_count("aé日"), 3u);
    EXPECT_EQ(first_code_points("aé日x", 3), "aé日");
}

TEST(Text, DecodingByNamedCharset) {
    struct Case {
        std::string bytes, charset, text;
    } cases[] = {
        {"caf\xc3\xa9", "", "café"},
        {"caf\xc3\xa9", "UTF-8", "café"},
        {"caf\xe9", "ISO-8859-1", "café"},
        {"\x93\xfa\x96\x7b", "Shift_JIS", "日本"},
        {"\x93\xfa\xff", "Shift_JIS", "日\xEF\xBF\xBD"},  // U+FFFD, not ICU's U+001A
        {"a\xff", "utf8", "a\xEF\xBF\xBD"},
        {"a\xff", "no-such-charset", "a\xEF\xBF\xBD"},  // unknown names decode as UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(decode_replacing(c.bytes, c.charset), c.text) << c.charset;
}

}  // namespace
}  // namespace orindel::text
