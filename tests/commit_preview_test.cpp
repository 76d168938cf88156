/*
 * Checks that parse_status_z turns NUL-separated porcelain status output into StatusEntry values,
 * one per path, each with two status characters and the path kept byte for byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/services/git/commit_preview.h"

namespace orindel {
namespace {

using namespace std::string_literals;

TEST(CommitPreview, StatusEntriesOfNulSeparatedPorcelain) {
    // The outputs use the s suffix so that their embedded NUL bytes stay in the std::string rather
    // than ending it.
    struct Case {
        std::string name;
        std::string output;
        std::vector<StatusEntry> entries;
    } cases[] = {
        {"staged, changed and untracked", "M  a.txt\0 M b.txt\0?? new dir/c.txt\0"s,
         {{'M', ' ', "a.txt"}, {' ', 'M', "b.txt"}, {'?', '?', "new dir/c.txt"}}},
        // The source path after a rename is not an entry of its own.
        {"rename then another", "R  new name.txt\0old name.txt\0A  x\0"s, {{'R', ' ', "new name.txt"}, {'A', ' ', "x"}}},
        {"names git would quote elsewhere", "A  日本語 \"q\"\nline.txt\0"s, {{'A', ' ', "日本語 \"q\"\nline.txt"}}},
        {"nothing", "", {}},
        {"an unfinished entry is dropped", "M  a.txt\0 M b"s, {{'M', ' ', "a.txt"}}},
        {"a rename without its source is dropped", "R  new\0"s, {}},
    };
    // Entries compare with ==, so both their order and both status characters must match.
    for (const Case& c : cases) EXPECT_EQ(parse_status_z(c.output), c.entries) << c.name;
}

}  // namespace
}  // namespace orindel
