/*
 * Tests how version-control status output becomes change letters for the entries of a listed
 * folder. change_letter maps a two-character status code to U, A, D or M. read_change_marks reads
 * the whole status text and keeps only the lines under the listed folder. It maps the first path
 * segment below that folder to the letter of its line, and compares paths according to the given
 * system name.
 */
#include <gtest/gtest.h>

#include "app/services/git/change_marks.h"

namespace orindel {
namespace {

TEST(ChangeMarks, LetterForEveryStatusCode) {
    struct Case {
        const char* code;
        const char* letter;
    } cases[] = {
        {"??", "U"}, {"A ", "A"}, {"AM", "A"}, {"AD", "A"}, {" D", "D"},
        {"D ", "D"}, {" M", "M"}, {"MM", "M"}, {"R ", "M"}, {"UU", "M"},
        {"C ", "M"}, {"!!", "M"}, {"DA", "A"},  // "A" is tested before "D"
    };
    for (const Case& c : cases) EXPECT_EQ(change_letter(c.code), c.letter) << "'" << c.code << "'";
}

// Worked example: with top /r and listed /r/src, the line " M src/x/y.c" becomes x/y.c under the
// listed folder, so entry x gets M, while src2 matches only as a string prefix and stays outside.
// Lines shorter than four code points are skipped. On Windows the prefix is compared without
// regard to case, but entries keep the case of the status text.
TEST(ChangeMarks, LinesBecomeMarksOfTheListedFolder) {
    struct Case {
        std::string name;
        std::string status;
        std::string top;
        std::string listed;
        ChangeMarks marks;
        SystemName system = SystemName::Other;
    } cases[] = {
        {"entries directly and below", " M a.txt\n?? new/\nA  src/x/y.c\n", "/r\n", "/r",
         {{"a.txt", "M"}, {"new", "U"}, {"src", "A"}}},
        {"only lines under the listed folder", " M a.txt\n M src/x/y.c\n D src/z.c\n", "/r", "/r/src",
         {{"x", "M"}, {"z.c", "D"}}},
        {"a sibling that shares the prefix is outside", " M src2/a.c\n", "/r", "/r/src", {}},
        {"the last line for an entry wins", " M d/a.txt\n?? d/z.txt\n", "/r", "/r", {{"d", "U"}}},
        {"a rename marks the new name", "R  old.txt -> new.txt\n", "/r", "/r", {{"new.txt", "M"}}},
        {"the last arrow counts", "R  a -> b.txt -> c.txt\n", "/r", "/r", {{"c.txt", "M"}}},
        {"quotes are taken off", "?? \"my file.txt\"\nR  \"o p\" -> \"n q\"\n", "/r", "/r",
         {{"my file.txt", "U"}, {"n q", "M"}}},
        // The escape stays, and its backslash then reads as a separator.
        {"escapes inside quotes are kept", "?? \"a\\\"b\"\n", "/r", "/r", {{"a", "U"}}},
        {"short lines are ignored", " M\n?? \nM  \n", "/r", "/r", {}},
        {"four code points are enough", " M \xE6\x97\xA5\n", "/r", "/r", {{"\xE6\x97\xA5", "M"}}},
        {"breaks other than LF split lines", " M a\r\n M b\xE2\x80\xA8 M c\x0b M d", "/r", "/r",
         {{"a", "M"}, {"b", "M"}, {"c", "M"}, {"d", "M"}}},
        {"a repository at the root", " M etc/x\n", "/", "/", {{"etc", "M"}}},
        {"a top folder with a trailing slash", " M etc/x\n", "/r/", "/r/etc", {{"x", "M"}}},
        {"backslashes become slashes", " M a\\b.txt\n", "C:\\r", "C:/r", {{"a", "M"}}},
        {"letter case counts in the prefix", " M A/x\n", "/r", "/R", {}},
        {"on Windows it does not", " M A/x\n M b/y\n", "C:/Work/r", "c:/work/R", {{"A", "M"}, {"b", "M"}}, SystemName::Windows},
        {"on Windows a sibling is still outside", " M src2/a.c\n", "C:/r", "c:/R/src", {}, SystemName::Windows},
        {"on Windows the drive's root", " M etc/x\n", "C:/", "c:/", {{"etc", "M"}}, SystemName::Windows},
        {"dot names are ignored", " M ./x\n M ../y\n", "/r", "/r", {}},
        {"the listed folder itself is no entry", "?? sub/\n", "/r", "/r/sub", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_change_marks(c.system, c.status, c.top, c.listed), c.marks) << c.name;
}

}  // namespace
}  // namespace orindel
