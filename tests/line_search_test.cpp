#include <gtest/gtest.h>

#include <random>

#include "app/platform/files.h"
#include "app/platform/path_text.h"
#include "app/platform/text.h"
#include "app/services/search/anchor_finder.h"
#include "app/services/search/line_search.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

using Hits = std::vector<std::pair<std::size_t, std::string>>;

// What the search must find, the slow and obvious way: the whole text decoded
// and its line ends turned into LF, split at LF, each line trimmed and tested.
Hits expected_hits(std::string_view bytes, const text::KeywordMatcher& matcher) {
    std::string content = text::normalize_line_ends(text::decode_utf8_replacing(bytes));
    Hits hits;
    std::size_t start = 0, number = 1;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string_view line = text::trim(std::string_view(content).substr(start, end - start));
        if (matcher.matches(line)) hits.emplace_back(number, line);
        start = end + 1;
        ++number;
    }
    return hits;
}

Hits scanned_hits(const std::string& bytes, const text::KeywordMatcher& matcher, std::size_t stop_after = 0) {
    test::TempDir dir;
    std::filesystem::path path = dir / "file.js";
    test::write_file(path, bytes);
    files::OpenedFile file = files::open_for_reading(path_text(path));
    Hits hits;
    LineSearch search(matcher);
    search.scan(file.handle, path_text(path), bytes.size(), [&](std::size_t line, std::string_view text) {
        hits.emplace_back(line, text);
        return hits.size() != stop_after;
    });
    return hits;
}

// Random text of several read pieces from fragments that exercise every path:
// letter case, the two letters that lower into ASCII, final sigma, invalid
// bytes, white space at line ends, and all three kinds of line end.
std::string random_text(unsigned seed, std::size_t size) {
    static const std::vector<std::string> fragments = {
        "foo", "FOO", "Foo", "f o o", "k", "\u212A", "\u0130", "i\u0307", "\u8A2D\u5B9A", "\u65E5\u672C",
        "\u00DF", "SS", "\u039F\u03A3", "\u00E9", "E\u0301", " ", "\t", "\u3000", "\xff", "\xe3\x81", "\xef\xbf\xbd",
        "x", "return value;", "// comment", "\xef\xbb\xbf", "\n", "\r\n", "\r", "\n", "\r\n"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::string text;
    while (text.size() < size) text += fragments[pick(random)];
    return text;
}

TEST(LineSearch, FindsWhatTheLineByLineReadingFinds) {
    const struct {
        std::string keyword;
        bool ignore_case;
    } keywords[] = {
        {"foo", true},   {"Foo", false}, {"k", true},     {"\u212A", true}, {"i", true},
        {"\u0130", true}, {"\u8A2D\u5B9A", true}, {"\u00DF", true}, {"\u03C2", true}, {"\uFFFD", false},
        {"\uFFFD", true}, {"o f", true}, {"foo\nfoo", true}, {"\t", true},  {"\u00E9", false},
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        std::string bytes = random_text(seed, 700 * 1024);
        for (const auto& k : keywords) {
            text::KeywordMatcher matcher(k.keyword, k.ignore_case);
            Hits expected = expected_hits(bytes, matcher);
            EXPECT_EQ(scanned_hits(bytes, matcher), expected) << k.keyword << " seed " << seed;
        }
    }
}

TEST(LineSearch, LineEndsAcrossReadPieces) {
    const std::size_t piece = 256 * 1024;  // the read size of the search
    std::string filler = std::string(100, 'a') + "\n";
    struct Case {
        std::string name;
        std::string bytes;
    } cases[] = {
        // CR LF split between two reads is one line end.
        {"crlf", std::string(piece - 1, 'a') + "\r\nfoo\rfoo\r\nfoo"},
        // A lone CR as the last byte of a read.
        {"lone cr", std::string(piece - 1, 'a') + "\rfoo\n"},
        // A line longer than a read, with the keyword past its end.
        {"long line", "foo\n" + std::string(piece * 2, 'b') + "foo\r\nfoo"},
        // A multi-byte character split between two reads.
        {"split character", std::string(piece - 1, ' ') + "\u00C4FOO\n"},
        {"final cr", filler + "foo\r"},
        {"empty", ""},
    };
    text::KeywordMatcher matcher("foo", true);
    for (const Case& c : cases) EXPECT_EQ(scanned_hits(c.bytes, matcher), expected_hits(c.bytes, matcher)) << c.name;
}

TEST(AnchorFinder, FindsEveryStartInOrder) {
    struct Case {
        std::string anchor;
        bool fold;
        std::string haystack;
        std::vector<std::size_t> starts;
    } cases[] = {
        {"vex", true, "VEX vex vEx ve vexx", {0, 4, 8, 15}},
        {"vex", false, "VEX vex vEx", {4}},
        {"aab", true, "aaAab", {2}},                  // a false start just before the real one
        {"q_z", true, "Q_Z q-z q_z", {0, 8}},        // '_' is compared exactly
        {"\u8A2D\u5B9A", false, "x\u8A2D\u5B9A\u8A2D", {1}},
        {"zz", true, "z", {}},
    };
    for (const Case& c : cases) {
        AnchorFinder finder(c.anchor, c.fold);
        finder.start(c.haystack);
        std::vector<std::size_t> starts;
        for (std::size_t at = finder.find(0); at != std::string_view::npos; at = finder.find(at + 1))
            starts.push_back(at);
        EXPECT_EQ(starts, c.starts) << c.anchor << " in " << c.haystack;
    }
}

TEST(LineSearch, StopsWhenTold) {
    std::string bytes;
    for (int i = 0; i < 10; ++i) bytes += "foo\n";
    text::KeywordMatcher matcher("foo", true);
    Hits hits = scanned_hits(bytes, matcher, 3);
    EXPECT_EQ(hits, (Hits{{1, "foo"}, {2, "foo"}, {3, "foo"}}));
}

}  // namespace
}  // namespace orindel
