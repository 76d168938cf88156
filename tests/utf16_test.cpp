#include "app/platform/utf16.h"

#include <gtest/gtest.h>

namespace orindel::text {
namespace {

TEST(Utf16, RoundTripsEveryPlane) {
    // ASCII, two- and three-byte forms, a character beyond the BMP (a pair).
    const std::string text = "a\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80z";
    const std::u16string units = utf16_from_utf8(text);
    EXPECT_EQ(units, (std::u16string{u'a', u'\u00E9', u'\u65E5', u'\u672C', 0xD83D, 0xDE00, u'z'}));
    EXPECT_EQ(utf8_from_utf16(units), text);
}

TEST(Utf16, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        std::u16string units;
        std::string utf8;
    };
    const Case cases[] = {
        {{0xD83D}, "\xEF\xBF\xBD"},                 // high surrogate at the end
        {{0xD83D, u'x'}, "\xEF\xBF\xBDx"},          // high surrogate before a non-surrogate
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // low before high
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.units), c.utf8);
    EXPECT_EQ(utf16_from_utf8("a\xFF" "b"), (std::u16string{u'a', 0xFFFD, u'b'}));
}

}  // namespace
}  // namespace orindel::text
