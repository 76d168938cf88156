/*
 * Exercises the text helpers of app/platform/text.h: UTF-8 error reports and replacement of
 * invalid bytes, line-end conversion and detection, trimming and full lower-casing, the keyword
 * matcher, line splitting and white-space collapsing. Tables of cases pin exact results. Loops
 * over every scalar value check facts that must hold for every code point. Randomized rounds with
 * fixed seeds compare the fast scanning routines with slow code-point-by-code-point references
 * defined here, so a failing text repeats on every run.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/platform/text.h"

namespace orindel::text {
namespace {

// Positions in the messages are byte offsets, and a sequence cut off or broken after its lead is
// reported as a range of bytes rather than one byte.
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
    // ASSERT stops the test when no error is found, so *error is never read from an empty
    // optional.
    for (const Case& c : cases) {
        auto error = find_utf8_error(c.bytes);
        ASSERT_TRUE(error.has_value()) << c.message;
        EXPECT_EQ(describe_utf8_error(*error), c.message);
    }
    // The other side of the check: valid multi-byte text, four-byte sequence included, has no
    // error at all.
    EXPECT_TRUE(is_valid_utf8("日本語 \xF0\x9F\x98\x80"));
}

TEST(Text, ReplacementUsesMaximalSubparts) {
    // The cut-off \xe3\x81 becomes a single U+FFFD and the x after it survives, while the lone
    // \xff gets its own replacement.
    EXPECT_EQ(decode_utf8_replacing("a\xe3\x81x\xff"), "a\xEF\xBF\xBDx\xEF\xBF\xBD");
    // No prefix of these three bytes is valid, so each byte becomes its own U+FFFD, three in all.
    EXPECT_EQ(decode_utf8_replacing("\xed\xa0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(decode_utf8_replacing("ok"), "ok");
}

TEST(Text, LineEnds) {
    // CR LF, a lone CR and LF each become one LF, so the trailing "\n\r\n" gives two LFs.
    EXPECT_EQ(normalize_line_ends("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
    // In place, the same for every kind of end, at either edge.
    for (std::string text : {"a\r\nb\rc\n\r\n", "\r", "\r\n", "\r\r\n\n", "no end", "", "x\r"}) {
        // The copying version serves as the reference for the in-place one, empty text and a final
        // CR included.
        const std::string expected = normalize_line_ends(text);
        normalize_line_ends_in_place(text);
        EXPECT_EQ(text, expected);
    }
    EXPECT_EQ(to_native_line_ends("a\nb\n", SystemName::Windows), "a\r\nb\r\n");
    EXPECT_EQ(to_native_line_ends("a\nb\n", SystemName::Other), "a\nb\n");
    // A CR LF that is already there is one line end, never CR CR LF; a lone CR stays.
    EXPECT_EQ(to_native_line_ends("a\r\nb\rc\r\n\r\n", SystemName::Windows), "a\r\nb\rc\r\n\r\n");
    // On other systems CR LF becomes LF, but a lone CR stays, as it does on Windows.
    EXPECT_EQ(to_native_line_ends("a\r\nb\rc\r\n\r\n", SystemName::Other), "a\nb\rc\n\n");
    // A CR at the very end is not taken as the start of a CR LF.
    EXPECT_EQ(to_native_line_ends("\r", SystemName::Windows), "\r");
}

TEST(Text, UniformLineEnd) {
    struct Case {
        std::string text;
        std::optional<LineEnd> line_end;
    } cases[] = {
        {"a\nb\n", LineEnd::Lf},
        {"a\r\nb\r\n", LineEnd::CrLf},
        {"a\r\nb", LineEnd::CrLf},
        {"\r\n", LineEnd::CrLf},
        {"no break", std::nullopt},
        {"", std::nullopt},
        {"a\r\nb\n", std::nullopt},
        {"a\nb\r\n", std::nullopt},
        {"a\rb\r", std::nullopt},
        {"a\r\nb\r", std::nullopt},  // the last CR stands alone
        {"a\r\r\n", std::nullopt},
    };
    // A line end is reported only when every break in the text is of one kind; no break, a lone CR
    // or a mix gives nullopt.
    for (const Case& c : cases) EXPECT_EQ(uniform_line_end(c.text), c.line_end) << c.text;
    EXPECT_EQ(native_line_end(SystemName::Windows), LineEnd::CrLf);
    // Darwin's native end is LF.
    EXPECT_EQ(native_line_end(SystemName::Darwin), LineEnd::Lf);
    // Mixed LF and CR LF breaks all become the requested kind, and the text after the last break
    // gets no end added.
    EXPECT_EQ(with_line_ends("a\nb\r\nc", LineEnd::CrLf), "a\r\nb\r\nc");
    EXPECT_EQ(with_line_ends("a\r\nb\nc\n", LineEnd::Lf), "a\nb\nc\n");
}

TEST(Text, TrimAndLower) {
    // Multi-byte white space is trimmed from both ends along with ASCII blanks, while the inner
    // space stays.
    EXPECT_EQ(trim("\xE3\x80\x80 \t x y\xC2\xA0\n"), "x y");
    EXPECT_EQ(trim("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero width space is not white space
    EXPECT_EQ(lower("ABC"), "abc");
    // Full lowering can lengthen text: İ becomes i plus a combining dot, and the last Σ of ΣΑΣ
    // becomes the final form ς.
    EXPECT_EQ(lower("ÄÖÜ İ ΣΑΣ"), "äöü i̇ σας");
    // Code points, not bytes: 1 + 2 + 3 bytes count as 3.
    EXPECT_EQ(code_point_count("aé日"), 3u);
    // Whole code points are taken, so a count of 3 gives six bytes here.
    EXPECT_EQ(first_code_points("aé日x", 3), "aé日");
    EXPECT_EQ(trim_blanks(" \t a b\t "), "a b");
    EXPECT_EQ(trim_blanks("\na\r"), "\na\r");  // only spaces and tabs
}

// Full lower-casing beyond single code points: the Final_Sigma rule, which
// looks past case-ignorable code points on either side, and invalid bytes,
// which are replaced before lowering (so U+FFFD is what the rule sees).
TEST(Text, LowerAppliesFinalSigmaAndReplacesInvalidBytes) {
    // In ΣΣ the first sigma has a cased letter after it and lowers to σ, while the second has one
    // before and none after, so it becomes ς; a lone Σ has no cased letter before it and stays σ.
    struct Case {
        std::string text, lowered;
    } cases[] = {
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // word-final
        {"\u03A3", "\u03C3"},                                       // alone
        {"\u0391\u03A3\u0391", "\u03B1\u03C3\u03B1"},               // before a letter
        {"\u0391\u03A3'", "\u03B1\u03C2'"},                         // before an apostrophe
        {"\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},             // apostrophe, then a letter
        {"\u0391'\u03A3", "\u03B1'\u03C2"},                         // apostrophe before it
        {"'\u03A3", "'\u03C3"},
        {"\u0391\u03A3\u0301", "\u03B1\u03C2\u0301"},               // a combining mark after
        {"\u0391\u0301\u03A3 x", "\u03B1\u0301\u03C2 x"},
        {"\u0391\u03A3.\u0392", "\u03B1\u03C3.\u03B2"},             // a full stop is case-ignorable
        {"\u0391\u03A3, \u0392", "\u03B1\u03C2, \u03B2"},           // a comma is not
        {"\u03A3\u03A3", "\u03C3\u03C2"},
        {"\u0391\u03A3\U00010400", "\u03B1\u03C3\U00010428"},       // a cased letter beyond the BMP
        {"\u0391\u03A3\u02B0", "\u03B1\u03C2\u02B0"},               // cased and case-ignorable: passed over
        {"\u02B0\u03A3", "\u02B0\u03C3"},
        {"A\xff\u03A3", "a\uFFFD\u03C3"},
        {"A\u03A3\xff", "a\u03C2\uFFFD"},
        {"\u0130\xe3\x81", "i\u0307\uFFFD"},
        {"\u212A\xC3", "k\uFFFD"},
        {"\xff", "\uFFFD"},
        {"\u00C4\u1E9E\u0394", "\u00E4\u00DF\u03B4"},
        {"\U00010400\U0001E900", "\U00010428\U0001E922"},
    };
    // PrintToString shows the bytes escaped, since several inputs are not valid UTF-8.
    for (const Case& c : cases) EXPECT_EQ(lower(c.text), c.lowered) << testing::PrintToString(c.text);
}

TEST(Text, FirstBytesWholeNeverSplitsACodePoint) {
    struct Case {
        std::string text;
        size_t max_bytes;
        std::string expected;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"ab日", 4, "ab"},          // inside a three-byte sequence
        {"ab日", 3, "ab"},          // right after its lead byte
        {"aé", 2, "a"},
        {"a\xF0\x9F\x98\x80", 4, "a"},  // inside a four-byte sequence
        {"日本", 3, "日"},
        {"", 0, ""},
    };
    // The text is cut back to the last whole code point that fits: for "ab日" and 4 bytes, 日 would
    // end at byte 5, so only "ab" remains.
    for (const Case& c : cases) EXPECT_EQ(first_bytes_whole(c.text, c.max_bytes), c.expected) << c.text << " " << c.max_bytes;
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
    // The charset name picks the decoder; an empty name means UTF-8, and "UTF-8" and "utf8" are
    // both accepted.
    for (const Case& c : cases) EXPECT_EQ(decode_replacing(c.bytes, c.charset), c.text) << c.charset;
}

// Encodes one code point into a fresh string for the exhaustive loops below.
std::string utf8(char32_t code_point) {
    std::string out;
    append_code_point(out, code_point);
    return out;
}

// The keyword matcher and the search's anchors rest on two facts about full
// lower-casing, checked here over every code point: only U+0130 and U+212A
// lower into something that holds ASCII, and whatever lower() puts in place
// of another character is never case-stable.
TEST(Text, LoweringFactsTheSearchReliesOn) {
    // Gathers each non-ASCII code point whose lowering holds an ASCII byte, to compare with the
    // expected pair at the end.
    std::vector<std::uint32_t> into_ascii;
    // The loop starts at 0x80, since ASCII code points are outside both facts, and runs to the
    // last code point, 0x10FFFF.
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        // Surrogate values have no UTF-8 form of their own, so they are skipped.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string original = utf8(c);
        std::string lowered = lower(original);
        // Only code points that lowering changes are checked for the case-stability fact.
        if (lowered != original) {
            std::size_t offset = 0;
            while (offset < lowered.size()) {
                char32_t produced = next_code_point(lowered, offset);
                // next_code_point has already moved offset past the code point, so continue goes
                // on to the next one; the original may appear in its own lowering.
                if (produced == c) continue;
                ASSERT_FALSE(is_case_stable(produced)) << std::hex << static_cast<std::uint32_t>(c);
            }
        }
        bool holds_ascii = false;
        // In UTF-8 every byte of a multi-byte sequence is 0x80 or above, so one byte below 0x80
        // means an ASCII character.
        for (char byte : lowered) holds_ascii |= static_cast<unsigned char>(byte) < 0x80;
        if (holds_ascii) into_ascii.push_back(c);
        // The fast check must agree with the direct one for every single code point, not only for
        // the two expected.
        ASSERT_EQ(has_non_ascii_lowering_to_ascii(original), holds_ascii) << std::hex << static_cast<std::uint32_t>(c);
    }
    // The two code points are collected in loop order, so this is the full list of exceptions.
    EXPECT_EQ(into_ascii, (std::vector<std::uint32_t>{0x0130, 0x212A}));
}

TEST(Text, KeywordMatcherFollowsFullLowerCasing) {
    struct Case {
        std::string keyword;
        bool ignore_case;
        std::string line;
        bool matches;
    } cases[] = {
        {"Foo", true, "a FOO b", true},
        {"Foo", true, "a foo b", true},
        {"Foo", false, "a foo b", false},
        {"Foo", false, "a Foo b", true},
        {"kelvin", true, "10 \u212Aelvin", true},      // KELVIN SIGN lowers to k
        {"\u212A", true, "k", true},
        {"\u212A", false, "k", false},
        {"istanbul", true, "\u0130stanbul", false},    // U+0130 lowers to i and U+0307
        {"i", true, "\u0130", true},
        {"i\u0307s", true, "\u0130S", true},
        {"\u00E4rger", true, "\u00C4RGER", true},
        {"\u00E4rger", true, "ARGER", false},          // an ASCII line never holds a non-ASCII keyword
        {"\u03C2", true, "\u039F\u0394\u039F\u03A3", true},  // final sigma
        {"\u03C3", true, "\u039F\u0394\u039F\u03A3", false},
        {"\u03C3", true, "\u03A3\u0391", true},
        {"FOO", true, "Stra\u00DFe foo", true},        // non-ASCII elsewhere in the line
        {"\u8A2D\u5B9A", true, "// \u8A2D\u5B9A\u3092\u8AAD\u3080", true},
        {"a b", true, "A  B", false},
    };
    // Matching compares exact text after lowering: Istanbul fails because the dot from U+0130 sits
    // between i and s, and the line's double space does not match the keyword's single space.
    for (const Case& c : cases) {
        KeywordMatcher matcher(c.keyword, c.ignore_case);
        EXPECT_EQ(matcher.matches(c.line), c.matches) << c.keyword << " / " << c.line << " / " << c.ignore_case;
    }
}

TEST(Text, LongestCaseStableRun) {
    // Lowering cannot change the two ideographs, while ü and the ASCII letters around them can
    // change.
    EXPECT_EQ(longest_case_stable_run("f\u00FCr\u8A2D\u5B9Aab"), "\u8A2D\u5B9A");
    EXPECT_EQ(longest_case_stable_run("abc"), "");
    // Punctuation is case-stable but letters are not, so the runs are "_", "-" and "()", and the
    // longest wins.
    EXPECT_EQ(longest_case_stable_run("a_b-c()"), "()");
    EXPECT_EQ(longest_case_stable_run("x\uFFFDy"), "");  // stands for replaced bytes
}

TEST(Text, LineEndsAndReplacementOnLongerTexts) {
    std::string ascii(100, 'a');
    // The CR before CR LF and the final CR each become one LF, with 100-byte ASCII runs around
    // them.
    EXPECT_EQ(normalize_line_ends(ascii + "\r\r\n" + ascii + "\r"), ascii + "\n\n" + ascii + "\n");
    EXPECT_EQ(decode_utf8_replacing(ascii + "\xff" + ascii + "\xe3\x81"), ascii + "\uFFFD" + ascii + "\uFFFD");
    auto error = find_utf8_error(ascii + "\xC3\xA4" + ascii + "\xC3");
    ASSERT_TRUE(error.has_value());
    // Positions count bytes: 100 letters, a two-byte sequence and 100 more put the lone lead byte
    // at 100 + 2 + 100 = 202.
    EXPECT_EQ(error->position, 202u);
}

TEST(Text, SplitLinesAtEveryLineBreak) {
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
        {"a\r\nb\rc\r", {"a", "b", "c"}},
        {"\r\r\n\n", {"", "", ""}},
        {"a\vb\fc\x1c" "d\x1d" "e\x1e" "f", {"a", "b", "c", "d", "e", "f"}},
        {"a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", {"a", "b", "c", "d"}},
        {"a\x1f" "b\xE2\x80\xA6" "c\xC2\xA0" "d", {"a\x1f" "b\xE2\x80\xA6" "c\xC2\xA0" "d"}},  // US, ellipsis, NBSP
        {"\xE2\x80", {"\xE2\x80"}},  // a cut-off sequence is no break
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},  // LF CR is two breaks
        {"a\x1f" "b\tc\xC2\xA0" "d", {"a\x1f" "b\tc\xC2\xA0" "d"}},  // not breaks
        {"日本\n語", {"日本", "語"}},
    };
    // A break ends a line rather than opening one: "a\n" gives just "a", "\n" gives one empty
    // line, and empty text gives none.
    for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(Text, WhiteSpaceLengthAgreesWithTheCodePointSet) {
    // Each scalar value is followed by an "x", so white_space_length must give the exact encoded
    // length of a space and 0 for anything else.
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string encoded;
        append_code_point(encoded, cp);
        ASSERT_EQ(white_space_length(encoded + "x", 0), is_unicode_space(cp) ? encoded.size() : 0u)
            << std::hex << static_cast<unsigned>(cp);
    }
    // Members the set must hold, among them ASCII controls, no-break spaces and the line and
    // paragraph separators.
    for (char32_t cp : {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F,
                        0x205F, 0x3000})
        EXPECT_TRUE(is_unicode_space(cp)) << std::hex << static_cast<unsigned>(cp);
    // Neighbours just outside the accepted ranges and format characters that look like spaces must
    // stay out.
    for (char32_t cp : {0x08, 0x0E, 0x1B, 0x21, 0x200B, 0xFEFF, 0x180E, 0x2060})
        EXPECT_FALSE(is_unicode_space(cp)) << std::hex << static_cast<unsigned>(cp);
    // A cut-off sequence at the end counts as no white space.
    EXPECT_EQ(white_space_length("\xE2\x80", 0), 0u);
    EXPECT_EQ(white_space_length("\xC2", 0), 0u);
    // An offset at the end of the text also gives 0.
    EXPECT_EQ(white_space_length("a", 1), 0u);
}

TEST(Text, CollapsedWhiteSpace) {
    struct Case {
        std::string text, collapsed;
    } cases[] = {
        {"", ""},
        {" \t ", ""},
        {"  a \t b  ", "a b"},
        {"\xE3\x80\x80x\xC2\xA0\xC2\xA0y\xE2\x80\x83", "x y"},
        {"a\x1f\x0b" "b", "a b"},
        {"a\xE2\x80\x8B" "b\xEF\xBB\xBF", "a\xE2\x80\x8B" "b\xEF\xBB\xBF"},  // ZWSP and BOM stay
        {"\xE3\x81\x82 \xE3\x81\x84", "\xE3\x81\x82 \xE3\x81\x84"},
    };
    // Output starts with "<" to show that the function appends to out and leaves what was there.
    for (const Case& c : cases) {
        std::string out = "<";
        append_collapsed_white_space(out, c.text);
        EXPECT_EQ(out, "<" + c.collapsed) << testing::PrintToString(c.text);
    }
}

// Texts made of pieces chosen at random, so that line breaks and white space
// fall at every offset of the eight-byte words the scans step over.
std::string random_text(std::mt19937& random, const std::vector<std::string>& pieces, std::size_t count) {
    // Each of count pieces is drawn uniformly from pieces, which must not be empty; a count of 0
    // gives empty text.
    std::string text;
    for (std::size_t k = 0; k < count; ++k)
        text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    return text;
}

// Valid UTF-8 only: letters, every kind of line break, white space of one to three bytes, a
// four-byte character and braces.
const std::vector<std::string> VALID_PIECES = {
    "a", "bc", "defghijklmnop", " ", "  ", "\t", "\n", "\r", "\r\n", "\v", "\f", "\x1c", "\x1f", "\xC2\x85",
    "\xC2\xA0", "\xC2\xA3", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\x83", "\xE2\x80\x8B", "\xE3\x80\x80",
    "\xE3\x81\x82", "\xF0\x9F\x98\x80", "x y", "{", "}"};

// Line splitting and white-space collapsing done one code point at a time.
std::vector<std::string> reference_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    // open marks a line with content but no break yet, so a final line without a break is still
    // emitted.
    bool open = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        const bool is_break = cp == '\n' || cp == '\r' || cp == 0x0B || cp == 0x0C || (cp >= 0x1C && cp <= 0x1E) ||
                              cp == 0x85 || cp == 0x2028 || cp == 0x2029;
        // Characters other than breaks, white space included, are copied into the line unchanged.
        if (!is_break) {
            append_code_point(line, cp);
            open = true;
            continue;
        }
        // CR followed by LF is one break, so the LF byte is skipped here rather than read as a
        // second break.
        if (cp == '\r' && i < text.size() && text[i] == '\n') ++i;
        lines.push_back(line);
        line.clear();
        open = false;
    }
    if (open) lines.push_back(line);
    return lines;
}

std::string reference_collapsed(std::string_view text) {
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (is_unicode_space(cp)) {
            // A gap is kept only once there is output, so leading white space is dropped, and
            // trailing white space sets gap with nothing after it to emit.
            gap = !out.empty();
            continue;
        }
        // Any run of white space becomes a single space before the next character.
        if (gap) out.push_back(' ');
        gap = false;
        append_code_point(out, cp);
    }
    return out;
}

TEST(Text, SplittingAndCollapsingAgreeWithCodePointByCodePoint) {
    // A fixed seed makes every run draw the same texts.
    std::mt19937 random(19);
    for (int round = 0; round < 3000; ++round) {
        // round % 40 makes texts of 0 to 39 pieces.
        const std::string text = random_text(random, VALID_PIECES, round % 40);
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<std::string_view> lines = split_lines(text);
        // The lines are views, so they are copied into strings to compare with the reference.
        ASSERT_EQ(std::vector<std::string>(lines.begin(), lines.end()), reference_lines(text));
        std::string buffer;
        buffer.reserve(text.size());
        // The result is a view into either text or buffer, which the check below tells apart by
        // its address.
        const std::string_view collapsed = collapse_white_space(text, buffer);
        ASSERT_EQ(collapsed, reference_collapsed(text));
        // Trimming alone is enough when no gap needs rewriting: the text
        // itself is the answer, and the buffer is left alone.
        if (collapsed.empty() || (collapsed.data() >= text.data() && collapsed.data() < text.data() + text.size()))
            EXPECT_TRUE(buffer.empty());
        else
            EXPECT_EQ(collapsed.data(), buffer.data());
    }
}

TEST(Text, CollapsedViewEqualsTheCollapsedTextForAnyBytes) {
    std::vector<std::string> pieces = VALID_PIECES;
    // Cut-off and stray bytes are added so the texts are no longer always valid UTF-8.
    for (const char* cut : {"\xE2\x80", "\xC2", "\xE3", "\x80", "\xFF", "\xE2"}) pieces.push_back(cut);
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(random, pieces, round % 30);
        std::string expected, buffer;
        // append_collapsed_white_space serves as the reference for any bytes.
        append_collapsed_white_space(expected, text);
        buffer.reserve(text.size());
        ASSERT_EQ(collapse_white_space(text, buffer), expected) << testing::PrintToString(text);
    }
    std::string buffer = "kept";
    buffer.reserve(64);
    // buffer already holds "kept", and the view returned covers only what this call wrote.
    EXPECT_EQ(collapse_white_space("  a   b ", buffer), "a b");
    EXPECT_EQ(buffer, "kepta b");  // appended after what was there
    // All-blank text collapses to empty.
    EXPECT_EQ(collapse_white_space(" \t ", buffer), "");
}

TEST(Text, OnePassSplitAndCollapseAgreesWithTheTwoSteps) {
    // Valid text, and bytes that cut sequences off right before a line break.
    std::vector<std::string> pieces = VALID_PIECES;
    // Prefixes such as \xC2 and \xE2\x80 share lead bytes with the breaks \xC2\x85 and
    // \xE2\x80\xA8, so a cut-off sequence must not be mistaken for a break.
    for (const char* cut : {"\xE2\x80", "\xC2", "\xE3", "\xE1\x9A", "\x80", "\xFF", "\xE2"}) pieces.push_back(cut);
    // These breaks and blanks are added again so that they often follow the cut-off pieces.
    for (const char* piece : {"\n", "\r\n", "\r", "\xC2\x85", "\xE2\x80\xA8", "  ", "\t", " x", "}"})
        pieces.push_back(piece);
    std::mt19937 random(23);
    for (int round = 0; round < 4000; ++round) {
        // Odd rounds draw only valid pieces and even rounds the extended set; the texts have 0 to
        // 59 pieces.
        const std::string text = random_text(random, round % 2 ? VALID_PIECES : pieces, round % 60);
        SCOPED_TRACE(testing::PrintToString(text));
        std::vector<std::string_view> lines, collapsed;
        std::string buffer;
        split_collapsed_lines(text, lines, collapsed, buffer);
        const std::vector<std::string_view> expected_lines = split_lines(text);
        // The one-pass lines must match split_lines, and each line must have exactly one collapsed
        // entry.
        ASSERT_EQ(lines, expected_lines);
        ASSERT_EQ(collapsed.size(), lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::string expected;
            // Each collapsed entry must equal the line collapsed on its own.
            append_collapsed_white_space(expected, lines[k]);
            ASSERT_EQ(collapsed[k], expected) << "line " << k;
            // The lines are views into the text itself.
            EXPECT_TRUE(lines[k].data() >= text.data() && lines[k].data() + lines[k].size() <= text.data() + text.size());
        }
    }
}

TEST(Text, CutOffSequencesAreSafeToTrim) {
    // A cut-off sequence must not make trimming throw.
    EXPECT_NO_THROW(trim("\xE0\x89"));
    EXPECT_NO_THROW(trim_start("a\xF0"));
    std::size_t offset = 0;
    next_code_point("\xE3\x81", offset);
    // On a two-byte prefix of a three-byte sequence, next_code_point moves past both bytes to the
    // end of the text and no further.
    EXPECT_EQ(offset, 2u);
}

}  // namespace
}  // namespace orindel::text
