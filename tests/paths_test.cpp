#include <gtest/gtest.h>

#include <filesystem>

#include "app/http/http_error.h"
#include "app/endpoints/target_path.h"
#include "app/locations.h"
#include "app/paths.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root.path() / "base" / "tool");
        write_file(root / "base/proj/src/a.js", "x");
        fs::create_symlink(root / "base/proj/src/a.js", root / "base/link-to-file");
        fs::create_symlink(root / "base/proj/src", root / "base/link-to-src");
        fs::create_symlink("loop-b", root / "base/loop-a");
        fs::create_symlink("loop-a", root / "base/loop-b");
        fs::create_symlink(root / "base/missing-target", root / "base/dangling");
        base = (root / "base").string();
        state.BASE_DIR = base;
    }

    TempDir root;
    std::string base;
    ProgramState state;
};

TEST_F(PathsTest, ResolvesAgainstTheBaseFolder) {
    const std::string r = root.str();
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", base},
        {".", base},
        {"..", r},
        {"../..", fs::path(r).parent_path().string()},
        {"proj/src/a.js", base + "/proj/src/a.js"},
        {"proj//src/./a.js/", base + "/proj/src/a.js"},
        {"proj/../proj/src", base + "/proj/src"},
        {"not/there/x.txt", base + "/not/there/x.txt"},
        {"not/there/../y", base + "/not/y"},
        {"/etc/../usr", "/usr"},
        {"/", "/"},
        {"//", "/"},
        {" ", base + "/ "},
        {"link-to-file", base + "/proj/src/a.js"},
        // ".." after a link leads to the parent of the link's target.
        {"link-to-src/..", base + "/proj"},
        {"link-to-src/new.txt", base + "/proj/src/new.txt"},
        {"dangling", base + "/missing-target"},
    };
    for (const Case& c : cases) EXPECT_EQ(get_safe_path(state, c.input), c.expected) << "input: '" << c.input << "'";
}

TEST_F(PathsTest, EntryPathKeepsALinkInTheLastComponent) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", base},
        {".", base},
        {"proj/..", base},
        {"/", "/"},
        {"link-to-src", base + "/link-to-src"},
        {"link-to-src/", base + "/link-to-src"},
        {"link-to-file", base + "/link-to-file"},
        {"dangling", base + "/dangling"},
        {base + "/link-to-src", base + "/link-to-src"},
        {"link-to-src/a.js", base + "/proj/src/a.js"},  // links before the last component are followed
        {"link-to-src/..", base + "/proj"},
        {"proj/src/a.js", base + "/proj/src/a.js"},
        {"/etc", "/etc"},
    };
    for (const Case& c : cases) EXPECT_EQ(get_entry_path(state, c.input), c.expected) << "input: '" << c.input << "'";
}

TEST_F(PathsTest, LinkLoopsEndWithoutHanging) {
    std::string resolved = get_safe_path(state, "loop-a/x");
    EXPECT_TRUE(resolved.starts_with(base)) << resolved;
}

TEST_F(PathsTest, NulCharacterCannotBeRepresented) {
    EXPECT_THROW(get_safe_path(state, std::string("a\0b", 3)), std::invalid_argument);
    EXPECT_THROW(verify_target_path(state, std::string("/tmp\0", 5)), std::invalid_argument);
}

TEST_F(PathsTest, VerifyTestsExistenceBeforeKind) {
    struct Case {
        std::string input;
        PathCheck check;
        int status;  // 0: passes
        std::string detail;
    } cases[] = {
        {"", {}, 0, ""},
        {"proj/src/a.js", {}, 0, ""},
        {"proj/src/a.js", {.must_be_file = true}, 0, ""},
        {"proj/src", {.must_be_dir = true}, 0, ""},
        {"proj/src/missing.js", {.must_be_file = true}, 404, "対象のファイルまたはフォルダが見つかりません。"},
        {"dangling", {}, 404, "対象のファイルまたはフォルダが見つかりません。"},
        {"proj/src", {.must_be_file = true}, 400, "指定されたパスはファイルではありません。"},
        {"", {.must_be_file = true}, 400, "指定されたパスはファイルではありません。"},
        {"proj/src/a.js", {.must_be_dir = true}, 400, "指定されたパスはディレクトリではありません。"},
        {"link-to-file", {.must_be_file = true}, 0, ""},
        {"/dev/null", {.must_be_file = true}, 400, "指定されたパスはファイルではありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input: '" + c.input + "'");
        if (c.status == 0) {
            EXPECT_NO_THROW(verify_target_path(state, c.input, c.check));
            continue;
        }
        try {
            verify_target_path(state, c.input, c.check);
            ADD_FAILURE() << "expected HttpError " << c.status;
        } catch (const HttpError& error) {
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.detail(), c.detail);
        }
    }
}

TEST_F(PathsTest, VerifyReturnsTheResolvedTarget) {
    EXPECT_EQ(verify_target_path(state, "link-to-file"), base + "/proj/src/a.js");
}

TEST(PathsUnreadable, BelowAFolderThatCannotBeOpenedCountsAsMissing) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir root;
    write_file(root / "closed/inner.txt", "x");
    fs::permissions(root / "closed", fs::perms::none);
    const ProgramState state;
    EXPECT_THROW(verify_target_path(state, (root / "closed/inner.txt").string()), HttpError);
}

TEST(Locations, ParentOfARootIsTheRoot) {
    EXPECT_EQ(parent_folder("/"), "/");
    EXPECT_EQ(parent_folder("/work"), "/");
    EXPECT_EQ(parent_folder("/work/tools"), "/work");
}

}  // namespace
}  // namespace orindel
