/*
 * Table tests for name helpers that touch no disk: form_new_path joins a folder with a typed name
 * under each system's separator and root rules, and split_extension with numbered_name decide
 * where a copy number goes.
 */
#include <gtest/gtest.h>

#include "app/services/file_management/entry_names.h"

namespace orindel {
namespace {

// On Other a backslash is an ordinary name character and .. stops at /; on Windows both slashes
// separate, a name starting with a slash keeps the folder's drive, another drive replaces the
// folder, and .. stops at a \\server\share root.
TEST(FormNewPath, JoinsAndNormalisesWithoutTouchingTheDisk) {
    struct Case {
        SystemName system;
        std::string folder, name, expected;
    } cases[] = {
        {SystemName::Other, "/w/proj", "b.txt", "/w/proj/b.txt"},
        {SystemName::Other, "/w/proj", "", "/w/proj"},
        {SystemName::Other, "/w/proj", ".", "/w/proj"},
        {SystemName::Other, "/w/proj", "sub/x.txt", "/w/proj/sub/x.txt"},
        {SystemName::Other, "/w/proj", "../x.txt", "/w/x.txt"},
        {SystemName::Other, "/w/proj", "a/../../b//./c/", "/w/b/c"},
        {SystemName::Other, "/w/proj", "/etc/x", "/etc/x"},
        {SystemName::Other, "/w/proj", "../../../../x", "/x"},
        {SystemName::Other, "/", "x", "/x"},
        {SystemName::Other, "/w/proj", "a\\b", "/w/proj/a\\b"},  // a backslash is part of a name here
        {SystemName::Darwin, "/Users/u", "x y.txt", "/Users/u/x y.txt"},
        {SystemName::Windows, "C:\\work\\proj", "b.txt", "C:\\work\\proj\\b.txt"},
        {SystemName::Windows, "C:\\work\\proj", "sub/x.txt", "C:\\work\\proj\\sub\\x.txt"},
        {SystemName::Windows, "C:\\work\\proj", "..\\x.txt", "C:\\work\\x.txt"},
        {SystemName::Windows, "C:\\work\\proj", "", "C:\\work\\proj"},
        {SystemName::Windows, "C:\\work\\proj", "\\other\\x", "C:\\other\\x"},  // keeps the folder's drive
        {SystemName::Windows, "C:\\work\\proj", "/other/x", "C:\\other\\x"},
        {SystemName::Windows, "C:\\work\\proj", "D:\\x", "D:\\x"},
        {SystemName::Windows, "C:\\work\\proj", "c:sub", "c:\\work\\proj\\sub"},
        {SystemName::Windows, "C:\\", "x", "C:\\x"},
        {SystemName::Windows, "\\\\server\\share\\dir", "..\\..\\x", "\\\\server\\share\\x"},
        {SystemName::Windows, "\\\\server\\share\\dir", "\\x", "\\\\server\\share\\x"},
    };
    // The folder and name are printed so that a failing row can be recognised.
    for (const Case& c : cases)
        EXPECT_EQ(form_new_path(c.system, c.folder, c.name), c.expected) << c.folder << " + '" << c.name << "'";
}

// The split point is the last dot with a non-dot character somewhere before it: "..env" has none,
// so it has no extension, while "a..b" splits after "a." and its copy becomes "a.(1).b".
TEST(NumberedName, TheExtensionStartsAtTheLastDotAfterSomeOtherCharacter) {
    struct Case {
        std::string name, stem, extension, first_copy;
    } cases[] = {
        {"report.txt", "report", ".txt", "report(1).txt"},
        {"archive.tar.gz", "archive.tar", ".gz", "archive.tar(1).gz"},
        {".env", ".env", "", ".env(1)"},
        {"..env", "..env", "", "..env(1)"},
        {".config.json", ".config", ".json", ".config(1).json"},
        {"Makefile", "Makefile", "", "Makefile(1)"},
        {"notes.", "notes", ".", "notes(1)."},
        {"a..b", "a.", ".b", "a.(1).b"},
        {"...", "...", "", "...(1)"},
    };
    for (const Case& c : cases) {
        NameParts parts = split_extension(c.name);
        EXPECT_EQ(parts.stem, c.stem) << c.name;
        EXPECT_EQ(parts.extension, c.extension) << c.name;
        EXPECT_EQ(numbered_name(c.name, 1), c.first_copy) << c.name;
    }
    // A two-digit count sits in the same place, between stem and extension.
    EXPECT_EQ(numbered_name("report.txt", 12), "report(12).txt");
}

}  // namespace
}  // namespace orindel
