#include <gtest/gtest.h>

#include "app/platform/windows_path.h"

namespace orindel::windows_path {
namespace {

TEST(WindowsPath, ResolvesTheTextLikeTheSystemDoes) {
    const std::string base = "C:\\work";
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", "C:\\work"},
        {"C:/work/proj/", "C:\\work\\proj"},
        {"C:\\work\\proj", "C:\\work\\proj"},
        {"/work/proj", "C:\\work\\proj"},          // rooted without drive: the base's drive
        {"\\other\\x", "C:\\other\\x"},
        {"proj/src/a.js", "C:\\work\\proj\\src\\a.js"},
        {".", "C:\\work"},
        {"..", "C:\\"},
        {"../..", "C:\\"},                           // never above the root
        {"proj\\.\\..\\proj2", "C:\\work\\proj2"},
        {"D:/data//x", "D:\\data\\x"},
        {"\\\\server\\share\\dir\\..\\x", "\\\\server\\share\\x"},
        {"//server/share/x", "\\\\server\\share\\x"},
        {"c:sub", "C:\\work\\sub"},                  // drive-relative on the base's drive
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_text(base, c.input), c.expected) << c.input;
}

TEST(WindowsPath, AbsoluteNeedsDriveAndRoot) {
    EXPECT_TRUE(is_absolute("C:\\work"));
    EXPECT_TRUE(is_absolute("c:/work"));
    EXPECT_TRUE(is_absolute("\\\\server\\share\\x"));
    EXPECT_FALSE(is_absolute("/work"));
    EXPECT_FALSE(is_absolute("C:work"));
    EXPECT_FALSE(is_absolute("work"));
}

}  // namespace
}  // namespace orindel::windows_path
