// Creating, renaming, copying and deleting entries, and the text search,
// through Windows paths on the Windows server under Wine: drive paths with
// backslashes, names relative to BASE_DIR, a new name that moves the entry
// up with "..\", and the refusal of the base folder and of a drive's root.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/temp_dir.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::is_error;
using test::is_success;
using test::windows_path;
using test::windows_path_with_slashes;

class WindowsServerFileManagement : public test::WindowsServerSuite {
protected:
    // Uses a fresh client of the shared server for each call and returns the raw httplib result,
    // which is_success and is_error then inspect.
    static httplib::Result post(const std::string& path, const json& body) {
        httplib::Client client = server().client();
        return test::post_json(client, path, body);
    }
};

TEST_F(WindowsServerFileManagement, EntriesAreMadeMovedCopiedAndRemovedWherePathsLead) {
    const fs::path proj = workspace().base() / "manage";
    test::write_file(proj / "keep.txt", "keep\r\n");
    const std::string folder = windows_path(proj);

    // An absolute Windows folder in target_path; the new file must be empty.
    EXPECT_TRUE(is_success(post("/api/file/create", {{"target_path", folder}, {"name", "new.txt"}, {"is_folder", false}})));
    EXPECT_TRUE(fs::is_regular_file(proj / "new.txt"));
    EXPECT_EQ(fs::file_size(proj / "new.txt"), 0u);
    // target_path "manage" is taken relative to the base folder, and a name with backslashes
    // creates all three nested folders in one request.
    EXPECT_TRUE(is_success(post("/api/file/create", {{"target_path", "manage"}, {"name", "a\\b\\c"}, {"is_folder", true}})));
    EXPECT_TRUE(fs::is_directory(proj / "a/b/c"));
    EXPECT_TRUE(is_error(post("/api/file/create", {{"target_path", folder}, {"name", "keep.txt"}, {"is_folder", false}}),
                         400, "同名のファイルまたはフォルダが既に存在します。"));

    // A new name is taken in the entry's folder; "..\" moves it up.
    EXPECT_TRUE(is_success(post("/api/file/rename", {{"filepath", folder + "\\new.txt"}, {"new_name", "renamed.txt"}})));
    EXPECT_TRUE(fs::exists(proj / "renamed.txt"));
    // The new name is resolved in c's folder a\b, so "..\moved" lands at a\moved while b stays.
    EXPECT_TRUE(is_success(post("/api/file/rename", {{"filepath", "manage/a/b/c"}, {"new_name", "..\\moved"}})));
    EXPECT_TRUE(fs::is_directory(proj / "a/moved"));
    EXPECT_TRUE(is_error(post("/api/file/rename", {{"filepath", folder + "\\renamed.txt"}, {"new_name", "keep.txt"}}),
                         400, "同名ファイルが既に存在します。"));

    // For copy, the "code" field carries the destination folder. The file's bytes, CR LF included,
    // must arrive unchanged.
    EXPECT_TRUE(is_success(post("/api/file/copy", {{"filepath", folder + "\\keep.txt"}, {"code", folder + "\\a"}})));
    EXPECT_EQ(test::read_file(proj / "a/keep.txt"), "keep\r\n");

    EXPECT_TRUE(is_success(post("/api/file/delete", {{"filepath", folder + "\\renamed.txt"}, {"code", ""}})));
    EXPECT_FALSE(fs::exists(proj / "renamed.txt"));
    // Deleting a folder removes everything in it: b, moved and the copied keep.txt. The check that
    // follows confirms that the original keep.txt outside it survives.
    EXPECT_TRUE(is_success(post("/api/file/delete", {{"filepath", "manage\\a"}, {"code", ""}})));
    EXPECT_FALSE(fs::exists(proj / "a"));
    EXPECT_TRUE(fs::exists(proj / "keep.txt"));
}

// Each spelling of the drive root (either separator, either letter case) and of the base folder
// (with and without a trailing backslash) must be refused for both delete and rename with status
// 400.
TEST_F(WindowsServerFileManagement, TheBaseFolderAndADrivesRootAreNeverRenamedOrRemoved) {
    const std::string base = windows_path(workspace().base());
    for (const std::string& root : {std::string("Z:\\"), std::string("z:/"), base, base + "\\"}) {
        SCOPED_TRACE(root);
        EXPECT_TRUE(is_error(post("/api/file/delete", {{"filepath", root}, {"code", ""}}), 400,
                             "ベースフォルダやルートフォルダは削除できません。"));
        EXPECT_TRUE(is_error(post("/api/file/rename", {{"filepath", root}, {"new_name", "x"}}), 400,
                             "ベースフォルダやルートフォルダの名前は変更できません。"));
    }
    EXPECT_TRUE(fs::is_directory(workspace().base()));
}

// The keyword "NEEDLE" must find "needle", so the search ignores case. Each hit gives the file
// relative to target_dir with forward slashes, the full path with forward slashes, a 1-based line
// number, and the line text without its CR. notes.md, having no match, must not appear.
TEST_F(WindowsServerFileManagement, TheSearchTakesAWindowsFolderAndAnswersWithSlashes) {
    const fs::path proj = workspace().base() / "search";
    test::write_file(proj / "src/main.py", "import os\r\n# 日本語の needle です\r\n");
    test::write_file(proj / "notes.md", "no match\r\n");
    test::JsonAnswer answer =
        test::get_json(server(), "/api/grep", {{"target_dir", windows_path(proj)}, {"keyword", "NEEDLE"}});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, (nlohmann::ordered_json{
                               {"results",
                                {{{"file", "src/main.py"},
                                  {"full_path", windows_path_with_slashes(proj / "src/main.py")},
                                  {"line", 2},
                                  {"text", "# 日本語の needle です"}}}},
                               {"limit_reached", false},
                               {"target_dir", windows_path(proj)}}));
}

}  // namespace
}  // namespace orindel
