// Paths as a Windows user gives them, answered by the Windows server under
// Wine: drive paths with either separator, paths on BASE_DIR's drive without
// one, and paths relative to BASE_DIR name the same folder; answers write it
// with forward slashes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/temp_dir.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::windows_path;
using test::windows_path_with_slashes;

// Adds nothing to its base; every test shares the suite's one server.
class WindowsServerPaths : public test::WindowsServerSuite {};

// One entry of a folder listing as the answer gives it; every entry here is unmodified and has an
// empty git status.
ordered_json item(const std::string& name, const std::string& type) {
    return {{"name", name}, {"type", type}, {"is_modified", false}, {"git_status", ""}};
}

// Each case asks for the same folder or file in another form and must get an identical answer, so
// a form that resolves differently shows up as a mismatch.
TEST_F(WindowsServerPaths, EveryFormOfAPathNamesTheSameEntry) {
    const fs::path base = workspace().base();
    const fs::path proj = base / "proj";
    // Expected order of items is "sub" before "a.txt", although "a.txt" sorts first by name, so
    // the listing gives folders before files.
    test::write_file(proj / "sub/inner.txt", "x\r\n");
    test::write_file(proj / "a.txt", "a\r\n");
    const ordered_json proj_answer = {{"type", "folder"},
                                      {"current_path", windows_path_with_slashes(proj)},
                                      {"parent_path", windows_path_with_slashes(base)},
                                      {"is_git", false},
                                      {"items", {item("sub", "folder"), item("a.txt", "file")}}};
    const ordered_json file_answer = {{"type", "file"},
                                      {"path", windows_path_with_slashes(proj / "a.txt")},
                                      {"parent_path", windows_path_with_slashes(proj)},
                                      {"is_git", false}};
    // The program's folder "tool" is left out of BASE_DIR's listing.
    const ordered_json base_answer = {{"type", "folder"},
                                      {"current_path", windows_path_with_slashes(base)},
                                      {"parent_path", windows_path_with_slashes(base.parent_path())},
                                      {"is_git", false},
                                      {"items", {item("proj", "folder")}}};
    // Both missing cases, the drive one and the relative one, expect this exact body with 404.
    const ordered_json missing = {{"detail", test::PATH_NOT_FOUND}};
    // proj.string() is a Linux path such as /tmp/x/proj, which to the Windows program is rooted
    // but has no drive, so it resolves on Z:, the drive of BASE_DIR.
    struct Case {
        const char* name;
        std::string path;
        int status;
        ordered_json answer;
    } cases[] = {
        {"drive path with backslashes", windows_path(proj), 200, proj_answer},
        {"drive path with forward slashes and a trailing one", windows_path_with_slashes(proj) + "/", 200,
         proj_answer},
        {"relative to BASE_DIR", "proj", 200, proj_answer},
        {"rooted, on the drive of BASE_DIR", proj.string(), 200, proj_answer},
        {"a file by a drive path with backslashes", windows_path(proj / "a.txt"), 200, file_answer},
        {"a file relative to BASE_DIR, with a backslash", "proj\\a.txt", 200, file_answer},
        {"the empty path is BASE_DIR", "", 200, base_answer},
        {"missing, by a drive path", windows_path(proj / "missing"), 404, missing},
        {"missing, relative", "proj/missing", 404, missing},
    };
    // EXPECT rather than ASSERT lets the remaining cases still run after a failure, and each
    // message names its case and path.
    for (const Case& c : cases) {
        test::JsonAnswer answer = test::get_json(server(), "/api/explore", {{"path", c.path}});
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << c.path;
        EXPECT_EQ(answer.body, c.answer) << c.name << ": " << c.path;
    }
}

// Both separators after the drive letter must give "Z:/" as the current path, with no parent.
TEST_F(WindowsServerPaths, TheDriveRootHasNoParent) {
    for (const std::string path : {"Z:\\", "Z:/"}) {
        test::JsonAnswer answer = test::get_json(server(), "/api/explore", {{"path", path}});
        // Stops before reading fields that a failed answer would not have.
        ASSERT_EQ(answer.status, 200) << path << ": " << answer.body.dump();
        EXPECT_EQ(answer.body.value("current_path", ""), "Z:/") << path;
        EXPECT_TRUE(answer.body.at("parent_path").is_null()) << path;
    }
}

}  // namespace
}  // namespace orindel
