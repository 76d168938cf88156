// GET /api/files (quick open) against the real service: git's list where the
// folder is in a repository, the walk elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/services/quick_open/project_files.h"
#include "support/api_calls.h"
#include "support/git_repo.h"
#include "support/shared_server.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::write_file;
using Names = std::vector<std::string>;

// Starts one server for the whole suite with the environment from test::isolated_git_environment,
// and stops it after the last test. Each test makes its own folders through folder().
class ProjectFilesApi : public test::SharedServerTest {
protected:
    static void SetUpTestSuite() { start_server(test::isolated_git_environment()); }
    static void TearDownTestSuite() { stop_server(); }

    // Checks the status but returns the body in any case, so the error test below can call it
    // while expecting 400.
    static ordered_json files_of(const std::string& folder, int expected_status = 200) {
        test::JsonAnswer answer = test::get_json(server(), "/api/files", {{"target_dir", folder}});
        EXPECT_EQ(answer.status, expected_status) << folder << ": " << answer.body.dump();
        return answer.body;
    }

    // Sorts the names, because only which files are listed is checked, not their order.
    static Names sorted_files(const ordered_json& answer) {
        Names names = answer.at("files").get<Names>();
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Tracked files and untracked ones that are not ignored are both listed. The ones matched by
// .gitignore ("*.log", "build/") are left out, and the names are relative to the asked folder.
TEST_F(ProjectFilesApi, InARepositoryGitsFilesBelowTheFolderTrackedAndNotIgnored) {
    fs::path repo = test::repo_with(folder(), {{"src/a.py", "a"}, {"src/deep/b.py", "b"}, {"README.md", "r"},
                                               {".gitignore", "*.log\nbuild/\n"}});
    write_file(repo / "src/new file.txt", "untracked");
    write_file(repo / "src/debug.log", "ignored");
    write_file(repo / "build/out.o", "ignored");
    // The expected list holds this name exactly as written, so a quoted or escaped form of it
    // would fail the test.
    write_file(repo / "src/日本語.md", "untracked, not ASCII");

    ordered_json whole = files_of(repo.string());
    EXPECT_EQ(whole.at("source"), "git");
    EXPECT_EQ(whole.at("root"), repo.string());
    EXPECT_EQ(whole.at("limit_reached"), false);
    EXPECT_EQ(sorted_files(whole), (Names{".gitignore", "README.md", "src/a.py", "src/deep/b.py", "src/new file.txt",
                                          "src/日本語.md"}));

    // Below a sub-folder: its files, relative to it.
    EXPECT_EQ(sorted_files(files_of((repo / "src").string())),
              (Names{"a.py", "deep/b.py", "new file.txt", "日本語.md"}));
}

// Without a repository, files with no extension are still listed. Everything under node_modules,
// .git and __pycache__ is skipped.
TEST_F(ProjectFilesApi, OutsideARepositoryTheWalkWithTheSearchSkipList) {
    fs::path plain = folder();
    write_file(plain / "main.c", "");
    write_file(plain / "docs/notes", "no extension is needed");
    write_file(plain / "node_modules/x/index.js", "");
    write_file(plain / ".git/config", "");
    write_file(plain / "__pycache__/a.pyc", "");
    ordered_json answer = files_of(plain.string());
    EXPECT_EQ(answer.at("source"), "walk");
    EXPECT_EQ(sorted_files(answer), (Names{"docs/notes", "main.c"}));
}

// A missing folder gives 404 with the service's Japanese message, and a file gives 400. An empty
// target_dir means the base folder and answers 200.
TEST_F(ProjectFilesApi, TheFolderMustExistAndBeAFolder) {
    fs::path plain = folder();
    write_file(plain / "file.txt", "");
    auto client = server().client();
    EXPECT_TRUE(test::is_error(test::get_query(client, "/api/files", {{"target_dir", (plain / "missing").string()}}),
                               404, "対象のファイルまたはフォルダが見つかりません。"));
    files_of((plain / "file.txt").string(), 400);
    files_of("", 200);  // the base folder
}

// The git output is NUL-separated, so the literals carry their length explicitly. With a limit of
// 2, "a\0b c\0d/e\0" keeps "a" and "b c" and sets limit_reached. Exactly two names under a limit
// of 2 does not set it, and empty output gives no files.
TEST(ProjectFiles, GitsListIsCutAtTheLimit) {
    ProjectFiles listed = project_files_from_git_output(std::string("a\0b c\0d/e\0", 10), 2);
    EXPECT_EQ(listed.files, (Names{"a", "b c"}));
    EXPECT_TRUE(listed.limit_reached);
    EXPECT_FALSE(project_files_from_git_output(std::string("a\0b\0", 4), 2).limit_reached);
    EXPECT_TRUE(project_files_from_git_output("", 2).files.empty());
}

}  // namespace
}  // namespace orindel
