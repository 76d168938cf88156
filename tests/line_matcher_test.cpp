#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/services/fix/line_matcher.h"
#include "support/reference_line_matcher.h"

namespace orindel {
namespace {

using Views = std::vector<std::string_view>;

// One line per character: "abc" is the lines "a", "b", "c".
Views chars(std::string_view text) {
    Views lines;
    for (std::size_t k = 0; k < text.size(); ++k) lines.push_back(text.substr(k, 1));
    return lines;
}

// `size` lines: the distinct filler "f0", "f1", ... with `line` at `positions`.
std::vector<std::string> with_line_at(std::size_t size, const std::string& line, std::vector<std::size_t> positions) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < size; ++k) lines.push_back("f" + std::to_string(k));
    for (std::size_t p : positions) lines[p] = line;
    return lines;
}

Views views(const std::vector<std::string>& lines) { return Views(lines.begin(), lines.end()); }

TEST(LineMatcher, BlocksCoverBothSequences) {
    using K = BlockKind;
    struct Case {
        std::string a, b;
        std::vector<LineBlock> blocks;
    } cases[] = {
        {"", "", {}},
        {"abcd", "abcd", {{K::Equal, 0, 4, 0, 4}}},
        {"abc", "", {{K::Delete, 0, 3, 0, 0}}},
        {"", "ab", {{K::Insert, 0, 0, 0, 2}}},
        {"axc", "ayc", {{K::Equal, 0, 1, 0, 1}, {K::Replace, 1, 2, 1, 2}, {K::Equal, 2, 3, 2, 3}}},
        {"abxcd", "abcd", {{K::Equal, 0, 2, 0, 2}, {K::Delete, 2, 3, 2, 2}, {K::Equal, 3, 5, 2, 4}}},
        {"abcd", "abxcd", {{K::Equal, 0, 2, 0, 2}, {K::Insert, 2, 2, 2, 3}, {K::Equal, 2, 4, 3, 5}}},
        {"qab", "abqab", {{K::Insert, 0, 0, 0, 2}, {K::Equal, 0, 3, 2, 5}}},
        // The longer of two swapped stretches matches; the other moves.
        {"xyABCD", "ABCDxy", {{K::Delete, 0, 2, 0, 0}, {K::Equal, 2, 6, 0, 4}, {K::Insert, 6, 6, 4, 6}}},
        {"ab", "cd", {{K::Replace, 0, 2, 0, 2}}},
    };
    for (const Case& c : cases) {
        Views a = chars(c.a), b = chars(c.b);
        EXPECT_EQ(LineMatcher(a, b).blocks(), c.blocks) << c.a << " / " << c.b;
    }
}

TEST(LineMatcher, LongestRunTieBreak) {
    struct Case {
        std::string a, b;
        MatchingBlock expected;
    } cases[] = {
        {"abab", "ab", {0, 0, 2}},     // earliest in the first sequence
        {"ab", "xabab", {0, 1, 2}},    // then earliest in the second
        {"abcd", "cdab", {0, 2, 2}},   // the first sequence decides before the second
        {"xyz", "uvw", {0, 0, 0}},     // nothing: the empty block at the range start
    };
    for (const Case& c : cases) {
        Views a = chars(c.a), b = chars(c.b);
        EXPECT_EQ(LineMatcher(a, b).longest_block(0, a.size(), 0, b.size()), c.expected) << c.a << " / " << c.b;
    }
    Views a = chars("abcab"), b = chars("abcab");
    EXPECT_EQ(LineMatcher(a, b).longest_block(1, 5, 3, 5), (MatchingBlock{3, 3, 2}));  // ranges bound the search
}

TEST(LineMatcher, PopularLinesNeedTwoHundredLinesAndMoreThanTheLimit) {
    struct Case {
        std::size_t size;
        std::size_t occurrences;
        bool popular;
    } cases[] = {
        {199, 150, false},  // fewer than 200 lines: nothing is popular
        {200, 3, false},    // limit 200 / 100 + 1 = 3
        {200, 4, true},
        {1000, 11, false},  // limit 11
        {1000, 12, true},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> positions;
        for (std::size_t k = 0; k < c.occurrences; ++k) positions.push_back(k * (c.size / c.occurrences));
        auto b = with_line_at(c.size, "", positions);
        Views bv = views(b), a;
        LineMatcher matcher(a, bv);
        EXPECT_EQ(matcher.is_popular(positions[0]), c.popular) << c.size << " lines, " << c.occurrences << " times";
        EXPECT_FALSE(matcher.is_popular(1));
    }
}

TEST(LineMatcher, PopularLinesAreLeftToTheExtension) {
    // "P" is popular in b (5 times in 200 lines).
    auto b = with_line_at(200, "P", {0, 1, 50, 100, 150});
    b[2] = "m";
    b[51] = "x";
    b[120] = "y";
    Views bv = views(b);

    // No run may hold P, but extending the one-line run "x" takes in the P
    // above it.
    std::vector<std::string> a1 = {"P", "x", "q"};
    Views av1 = views(a1);
    EXPECT_EQ(LineMatcher(av1, bv).longest_block(0, 3, 0, 200), (MatchingBlock{0, 50, 2}));

    // Without any candidate run, matching lines at the very start of both
    // ranges still form a block.
    std::vector<std::string> a2 = {"P", "P", "k"};
    Views av2 = views(a2);
    EXPECT_EQ(LineMatcher(av2, bv).longest_block(0, 3, 0, 200), (MatchingBlock{0, 0, 2}));

    // A popular line is no candidate even where it would be the longest run.
    std::vector<std::string> a3 = {"y", "P", "P"};
    Views av3 = views(a3);
    EXPECT_EQ(LineMatcher(av3, bv).longest_block(0, 3, 0, 200), (MatchingBlock{0, 120, 1}));
}

// Random pairs against the plain implementation: small alphabets give many
// ties and repeated lines, and sizes around 200 switch popular lines on.
TEST(LineMatcher, AgreesWithThePlainImplementation) {
    std::mt19937 random(20240607);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::vector<std::string> alphabet = {"", "}", "{", "a", "b", "c", "d", "e", "return x;", "f(1);"};
    for (int round = 0; round < 300; ++round) {
        const std::size_t letters = 2 + pick(alphabet.size() - 1);
        const std::size_t size = round % 3 == 0 ? 190 + pick(30) : pick(40);
        std::vector<std::string> a, b;
        for (std::size_t k = 0; k < size; ++k) {
            switch (pick(4)) {
                case 0: a.push_back("u" + std::to_string(k)); break;                 // unique
                case 1: a.push_back("r" + std::to_string(pick(size / 4 + 1))); break;  // a few times
                default: a.push_back(alphabet[pick(letters)]); break;                 // often
            }
        }
        // b: a copy of a with random edits, or unrelated.
        if (round % 2 == 0) {
            b = a;
            for (std::size_t edits = pick(8); edits > 0 && !b.empty(); --edits) {
                std::size_t at = pick(b.size());
                switch (pick(3)) {
                    case 0: b[at] = alphabet[pick(letters)]; break;
                    case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
                    default: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), "n" + std::to_string(at)); break;
                }
            }
        } else {
            for (std::size_t k = 0, n = size + pick(20); k < n; ++k) b.push_back(alphabet[pick(letters)]);
        }
        Views av = views(a), bv = views(b);
        ASSERT_EQ(LineMatcher(av, bv).matching_blocks(), test::reference_matching_blocks(av, bv))
            << "round " << round << ", " << a.size() << " / " << b.size() << " lines";
    }
}

// Code-like pairs: a text made of a pool of lines where some repeat just
// below or above the popular limit and others follow each other in fixed
// pairs, with blank lines and braces mixed in (brace-heavy) or not, against
// an AI copy that edits, drops, adds and moves lines and elides a stretch
// behind a note. Frequent lines next to each other are where the search
// takes its shortcuts.
TEST(LineMatcher, AgreesWithThePlainImplementationOnCodeLikePairs) {
    std::mt19937 random(1907);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::vector<std::string> frequent = {"#endif", "return x;", "break;", "else", "i++;", "{"};
    for (int round = 0; round < 80; ++round) {
        const bool brace_heavy = round % 2 == 0;
        const std::size_t size = 200 + pick(250);
        std::vector<std::string> a;
        while (a.size() < size) {
            switch (pick(6)) {
                case 0: a.push_back(frequent[pick(frequent.size())]); break;
                case 1:  // a fixed pair of frequent lines
                    a.push_back("if (done)");
                    a.push_back("return x;");
                    break;
                case 2: a.push_back("call(" + std::to_string(pick(12)) + ");"); break;
                default: a.push_back("line " + std::to_string(a.size())); break;
            }
            if (brace_heavy && pick(3) == 0) a.push_back(pick(2) ? "" : "}");
        }
        std::vector<std::string> b = a;
        for (std::size_t edits = 1 + pick(10); edits > 0 && b.size() > 8; --edits) {
            const std::size_t at = pick(b.size() - 4);
            switch (pick(5)) {
                case 0: b[at] += " // changed"; break;
                case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
                case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), frequent[pick(frequent.size())]); break;
                case 3: {  // move three lines elsewhere
                    std::vector<std::string> moved(b.begin() + static_cast<std::ptrdiff_t>(at),
                                                   b.begin() + static_cast<std::ptrdiff_t>(at + 3));
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 3));
                    const std::size_t to = pick(b.size());
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), moved.begin(), moved.end());
                    break;
                }
                default: {  // a stretch elided behind a note
                    const std::size_t length = std::min<std::size_t>(2 + pick(20), b.size() - at);
                    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + length));
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), "// ... omitted ...");
                }
            }
        }
        Views av = views(a), bv = views(b);
        ASSERT_EQ(LineMatcher(av, bv).matching_blocks(), test::reference_matching_blocks(av, bv))
            << "round " << round << ", " << a.size() << " / " << b.size() << " lines";
    }
}

}  // namespace
}  // namespace orindel
