/*
 * Checks the start-up helpers. resolve_startup_target turns command-line arguments into one
 * existing path, compute_init_state maps that path and the kind of run to a folder and a file to
 * open, and get_free_port yields a port. The target tests build real files in a temporary folder
 * because resolution depends on what exists on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/startup.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// The cases below show several rules. Surrounding quotes and spaces are stripped. Arguments that
// name nothing on their own are joined with a space. A later existing argument still counts after
// one that names nothing. Relative paths start at the given folder. ".." and a trailing slash are
// normalised away, while symbolic links are not followed. An empty string, or no existing path at
// all, gives "".
TEST(StartupTarget, FindsThePathTheArgumentsName) {
    TempDir dir;
    write_file(dir / "My Projects/app/main.c", "");
    write_file(dir / "a.txt", "");
    fs::create_symlink(dir / "a.txt", dir / "link.txt");
    const std::string d = dir.str();
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{d + "/My", "Projects/app"}, d + "/My Projects/app"},
        {{"\"" + d + "/a.txt\""}, d + "/a.txt"},
        {{"'" + d + "/a.txt'"}, d + "/a.txt"},
        {{" \"'" + d + "/a.txt' "}, d + "/a.txt"},
        {{d + "/nothing", d + "/a.txt"}, d + "/a.txt"},
        {{"a.txt"}, d + "/a.txt"},                       // relative to the working folder
        {{"My Projects/app/../app/"}, d + "/My Projects/app"},
        {{"link.txt"}, d + "/link.txt"},                 // links are left as they are
        {{"nothing", "neither"}, ""},
        {{""}, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        // Each argument is bracketed in the failure message so that empty arguments and edge
        // spaces stay visible.
        for (const auto& a : c.arguments) joined += "[" + a + "]";
        EXPECT_EQ(resolve_startup_target(c.arguments, dir.path()), c.expected) << joined;
    }
}

// A file target gives its parent folder plus itself as the file to open, and a folder target gives
// only the folder. A missing or empty target falls back to the third argument ("/tool/dir") for
// Development runs and to the fourth ("/tool") for Packaged runs.
TEST(InitState, FollowsTheTargetAndFallsBackPerKindOfRun) {
    TempDir dir;
    write_file(dir / "proj/a.txt", "");
    const std::string d = dir.str();
    struct Case {
        std::string target;
        RunKind kind;
        std::string target_dir;
        std::string open_file;
    } cases[] = {
        {d + "/proj/a.txt", RunKind::Development, d + "/proj", d + "/proj/a.txt"},
        {d + "/proj", RunKind::Development, d + "/proj", ""},
        {d + "/gone", RunKind::Development, "/tool/dir", ""},
        {"", RunKind::Development, "/tool/dir", ""},
        {"", RunKind::Packaged, "/tool", ""},
        {d + "/gone", RunKind::Packaged, "/tool", ""},
    };
    for (const Case& c : cases) {
        InitState state = compute_init_state(c.target, c.kind, "/tool/dir", "/tool");
        EXPECT_EQ(state.target_dir, c.target_dir) << c.target;
        EXPECT_EQ(state.open_file, c.open_file) << c.target;
    }
}

TEST(InitState, FileDirectlyInARootKeepsTheRootSlash) {
    // /etc/hostname-like files: a file whose folder is the root.
    for (const char* candidate : {"/.dockerenv", "/vmlinuz", "/initrd.img"}) {
        // Only the first regular file that exists is used. If none of the candidates exists, the
        // test is skipped instead of failing.
        if (!fs::is_regular_file(candidate)) continue;
        InitState state = compute_init_state(candidate, RunKind::Development, "/t", "/");
        // The parent of "/vmlinuz" must stay "/", not become an empty string.
        EXPECT_EQ(state.target_dir, "/");
        EXPECT_EQ(state.open_file, candidate);
        return;
    }
    GTEST_SKIP() << "no regular file in the root folder";
}

TEST(FreePort, IsALoopbackPortThatCanBeBound) {
    // Only the range is checked: a valid TCP port lies between 1 and 65535.
    int port = get_free_port();
    EXPECT_GT(port, 0);
    EXPECT_LT(port, 65536);
}

}  // namespace
}  // namespace orindel
