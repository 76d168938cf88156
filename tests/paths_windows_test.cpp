// Path resolution on Windows, on real folders: either separator, ".."
// applied to the text, a rooted path on the base's drive, and symbolic
// links followed where the system lets a test make them.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "app/endpoints/target_path.h"
#include "app/http/http_error.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/platform/path_text.h"
#include "app/platform/utf16.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

class WindowsPaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "base" / "tool");
        write_file(root / "base/proj/src/a.js", "x");
        base = path_text(root / "base");
        state.BASE_DIR = base;
        state.TOOL_DIR = base + "\\tool";
    }

    // A symbolic link made through the system; false where the account may
    // not make one, or where the system says it made one and did not (Wine 8).
    bool make_link(const std::string& target, const std::string& link, bool folder) {
        DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
        return ::CreateSymbolicLinkW(text::wide_from_utf8(link).c_str(), text::wide_from_utf8(target).c_str(), flags) &&
               files::is_link(link);
    }

    TempDir root;
    std::string base;
    ProgramState state;
};

TEST_F(WindowsPaths, ResolvesAgainstTheBaseFolderInNativeForm) {
    const std::string drive = base.substr(0, 2);
    const std::string above = path_text(root.path());
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", base},
        {".", base},
        {"..", above},
        {"proj/src/a.js", base + "\\proj\\src\\a.js"},
        {"proj\\src\\a.js", base + "\\proj\\src\\a.js"},
        {"proj//src/./a.js/", base + "\\proj\\src\\a.js"},
        {base + "/proj/", base + "\\proj"},
        {"not\\there\\..\\y", base + "\\not\\y"},
        {"/work/proj", drive + "\\work\\proj"},  // rooted without drive: the base's drive
        {drive + "\\", drive + "\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(get_safe_path(state, c.input), c.expected) << "input: '" << c.input << "'";
}

TEST_F(WindowsPaths, VerifyTestsExistenceBeforeKind) {
    EXPECT_EQ(verify_target_path(state, "proj/src/a.js", {.must_be_file = true}), base + "\\proj\\src\\a.js");
    EXPECT_EQ(verify_target_path(state, "PROJ\\SRC", {.must_be_dir = true}), base + "\\PROJ\\SRC");
    struct Case {
        std::string input;
        PathCheck check;
        int status;
    } cases[] = {
        {"proj/src/missing.js", {.must_be_file = true}, 404},
        {"proj/src", {.must_be_file = true}, 400},
        {"proj/src/a.js", {.must_be_dir = true}, 400},
    };
    for (const Case& c : cases) {
        try {
            verify_target_path(state, c.input, c.check);
            ADD_FAILURE() << c.input << ": expected HttpError " << c.status;
        } catch (const HttpError& error) {
            EXPECT_EQ(error.status(), c.status) << c.input;
        }
    }
}

TEST_F(WindowsPaths, ContainmentAndTheLastLinkKept) {
    EXPECT_TRUE(is_same_or_inside(get_safe_path(state, "PROJ/src"), base));
    EXPECT_FALSE(is_same_or_inside(base, get_safe_path(state, "proj")));
    EXPECT_TRUE(has_dot_component("proj\\.."));
    if (!make_link(base + "\\proj\\src", base + "\\link-to-src", true))
        GTEST_SKIP() << "this system does not let the test make a symbolic link";
    EXPECT_EQ(get_safe_path(state, "link-to-src\\a.js"), base + "\\proj\\src\\a.js");
    EXPECT_EQ(get_entry_path(state, "link-to-src\\"), base + "\\link-to-src");
    // ".." is applied to the text before links are followed.
    EXPECT_EQ(get_safe_path(state, "link-to-src\\.."), base);
}

}  // namespace
}  // namespace orindel
