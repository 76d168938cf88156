/*
 * Tests LineSplitter, which takes text in pieces and hands each finished line to a callback
 * without its line end. LF, CR LF and a lone CR each end a line, even when a piece break falls
 * between the CR and the LF. Whatever follows the last line end waits in rest(). The callback's
 * answer decides whether feeding goes on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/line_splitter.h"

namespace orindel::text {
namespace {

struct Split {
    std::vector<std::string> lines;
    std::string rest;
};

// Feeds the pieces in order to one splitter and collects every line. The callback always answers
// true, so nothing stops early, and the unfinished tail is returned as rest.
Split split(const std::vector<std::string>& pieces) {
    LineSplitter splitter;
    Split result;
    for (const std::string& piece : pieces)
        splitter.feed(piece, [&](std::string_view line) {
            result.lines.emplace_back(line);
            return true;
        });
    result.rest = std::string(splitter.rest());
    return result;
}

TEST(LineSplitter, LinesEndAtLfCrLfAndCrWhereverThePiecesBreak) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
        std::string rest;
    } cases[] = {
        {{"a\nb\r\nc\rd"}, {"a", "b", "c"}, "d"},
        {{"a\r", "\nb\n"}, {"a", "b"}, ""},          // CR LF split between pieces is one line end
        {{"a\r", "b\r", "\r\n"}, {"a", "b", ""}, ""},  // CR CR LF: an empty line between
        {{"\n\n"}, {"", ""}, ""},
        {{"da", "ta: x", "\n"}, {"data: x"}, ""},      // a line gathered over pieces
        {{"a\r", "", "\n"}, {"a"}, ""},                // an empty piece keeps the pending CR
        {{"日本", "語\n"}, {"日本語"}, ""},
        {{"no end"}, {}, "no end"},
    };
    for (const Case& c : cases) {
        Split got = split(c.pieces);
        // The message names only the first piece, which is enough to tell the cases apart.
        EXPECT_EQ(got.lines, c.lines) << c.pieces.front();
        EXPECT_EQ(got.rest, c.rest) << c.pieces.front();
    }
}

// The line is handed on at the CR itself. A LF that starts the next piece must then be swallowed
// rather than make an empty line, as the split CR LF case above shows.
TEST(LineSplitter, ALineEndingInCrIsHandedOnWithoutWaitingForTheNextByte) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    splitter.feed("data: 1\r", [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    EXPECT_EQ(lines, std::vector<std::string>{"data: 1"});
}

TEST(LineSplitter, StoppingDropsTheRestOfThePiece) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    // The callback answers false on "b", so feed returns false and "c" is never handed on, even
    // though it is complete in the same piece.
    bool went_on = splitter.feed("a\nb\nc\n", [&](std::string_view line) {
        lines.emplace_back(line);
        return line != "b";
    });
    EXPECT_FALSE(went_on);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace orindel::text
