/*
 * Checks the Windows path helpers as pure text operations against fixed strings. resolve_text
 * completes input against a base folder, is_absolute classifies a path, has_dot_component looks
 * for "." or ".." components, and is_same_or_inside decides containment by whole components.
 */
#include <gtest/gtest.h>

#include "app/platform/windows_path.h"

namespace orindel::windows_path {
namespace {

// Separators become backslashes, and doubled or trailing separators vanish. "." and ".." are
// folded, and a lowercase drive letter comes out uppercase ("c:sub" gives "C:\work\sub"). For a
// UNC path, \\server\share acts as the root, so ".." cannot climb above it.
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
    // An empty input resolves to the base folder itself.
    for (const Case& c : cases) EXPECT_EQ(resolve_text(base, c.input), c.expected) << c.input;
}

// A path counts as absolute only with a drive plus a separator, or with the UNC prefix. "/work"
// and "C:work" are refused here even though resolve_text completes both.
TEST(WindowsPath, AbsoluteNeedsDriveAndRoot) {
    EXPECT_TRUE(is_absolute("C:\\work"));
    EXPECT_TRUE(is_absolute("c:/work"));
    EXPECT_TRUE(is_absolute("\\\\server\\share\\x"));
    EXPECT_FALSE(is_absolute("/work"));
    EXPECT_FALSE(is_absolute("C:work"));
    EXPECT_FALSE(is_absolute("work"));
}

TEST(WindowsPath, DotComponentsAndContainment) {
    struct DotCase {
        std::string path;
        bool has_dot;
    } dot_cases[] = {
        {"link\\.", true}, {"a\\..\\b", true}, {"a/./b", true},   {".\\a", true},
        {"a.txt", false},   {"..hidden", false},  {"C:\\a.\\b.", false},
    };
    // Only whole components that are exactly "." or ".." count. Dots inside a name or at its end
    // ("a.", "..hidden") do not.
    for (const DotCase& c : dot_cases) EXPECT_EQ(has_dot_component(c.path), c.has_dot) << "'" << c.path << "'";

    // A path equal to the folder counts as inside. Case is ignored, non-ASCII letters included
    // ("Ä" matches "ä"), and different UNC shares on the same server never contain each other.
    struct InsideCase {
        std::string path, folder;
        bool inside;
    } inside_cases[] = {
        {"C:\\work\\proj", "C:\\work", true},
        {"C:\\work", "C:\\work", true},
        {"c:\\WORK\\Proj", "C:\\work", true},     // names compare without regard to case
        {"C:\\Ärger\\x", "C:\\ärger", true},
        {"C:\\work", "C:\\", true},                 // the drive's root holds everything on it
        {"C:\\", "C:\\", true},
        {"C:\\workshop", "C:\\work", false},        // whole components only
        {"C:\\work", "C:\\work\\proj", false},
        {"D:\\work", "C:\\work", false},
        {"\\\\server\\share\\x", "\\\\server\\share", true},
        {"\\\\server\\other", "\\\\server\\share", false},
    };
    for (const InsideCase& c : inside_cases)
        EXPECT_EQ(is_same_or_inside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace
}  // namespace orindel::windows_path
