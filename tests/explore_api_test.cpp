// GET /api/explore against the real service and real git repositories.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "support/git_repo.h"
#include "support/api_calls.h"
#include "support/shared_server.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::git;
using test::TempDir;
using test::write_file;
using Marks = std::map<std::string, std::string>;

// All tests of the suite share one server, started once with the environment that
// test::isolated_git_environment returns and stopped after the last test.
class ExploreApi : public test::SharedServerTest {
protected:
    static void SetUpTestSuite() { start_server(test::isolated_git_environment()); }
    static void TearDownTestSuite() { stop_server(); }

    static ordered_json explore(const std::string& path, int expected_status = 200) {
        // A wrong status is reported with the path and body but does not stop the test; the body
        // is returned either way so later checks still run.
        test::JsonAnswer answer = test::get_json(server(), "/api/explore", {{"path", path}});
        EXPECT_EQ(answer.status, expected_status) << path << ": " << answer.body.dump();
        return answer.body;
    }

    // name -> git_status of the items; is_modified must agree with the mark.
    static Marks marks_of(const ordered_json& answer) {
        Marks marks;
        for (const auto& item : answer.at("items")) {
            std::string mark = item.at("git_status");
            EXPECT_EQ(item.at("is_modified").get<bool>(), !mark.empty()) << item.dump();
            marks[item.at("name")] = mark;
        }
        return marks;
    }
};

// The status code that git reports for the first line naming `path`.
std::string status_code_of(const std::string& status, const std::string& path) {
    // The search starts at offset 3 to pass over the two code columns and the blank after them;
    // lines of three characters or fewer are skipped, and "(none)" stands for an entry git does
    // not list.
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 3 && line.find(path, 3) != std::string::npos) return line.substr(0, 2);
    return "(none)";
}

TEST_F(ExploreApi, EveryStatusCodeGetsItsLetter) {
    fs::path repo = folder();
    test::init_repo(repo);
    // The ignored .keep files keep deleted_idx and added_deleted on disk after their only tracked
    // file goes, without giving git a line of their own.
    write_file(repo / ".gitignore", "*.keep\n");
    // Committed first; a conflicted merge needs a clean index to begin.
    // Every file has its own content, so git pairs no deletion with an addition as a rename.
    test::commit_files(repo,
                       {{"deleted_wt/f.txt", "deleted_wt\n"}, {"deleted_idx/f.txt", "deleted_idx\n"},
                        {"deleted_idx/placeholder.keep", ""}, {"modified_wt/f.txt", "modified_wt\n"},
                        {"modified_both/f.txt", "modified_both\n"}, {"renamed/old.txt", "renamed\n"},
                        {"conflict/f.txt", "base\n"}, {"clean/f.txt", "clean\n"}, {"clean.txt", "clean.txt\n"}},
                       "base");
    // Both branches change conflict/f.txt differently, so the merge at the end of this block stops
    // with the file as UU.
    git(repo, {"checkout", "-q", "-b", "other"});
    test::commit_files(repo, {{"conflict/f.txt", "other\n"}}, "other side");
    git(repo, {"checkout", "-q", "main"});
    test::commit_files(repo, {{"conflict/f.txt", "main\n"}}, "main side");
    git(repo, {"merge", "-q", "other"}, true);

    // Each folder below gets one status line, built by its own sequence: staging then rewriting
    // gives AM, staging then deleting AD, git rm a D in the index column, a plain delete a D in
    // the worktree column.
    write_file(repo / "untracked/f.txt", "untracked\n");
    write_file(repo / "added/f.txt", "added\n");
    write_file(repo / "added_modified/f.txt", "added_modified\n");
    write_file(repo / "added_deleted/f.txt", "added_deleted\n");
    write_file(repo / "added_deleted/placeholder.keep", "");
    git(repo, {"add", "added", "added_modified", "added_deleted"});
    write_file(repo / "added_modified/f.txt", "2\n");
    fs::remove(repo / "added_deleted/f.txt");
    fs::remove(repo / "deleted_wt/f.txt");
    git(repo, {"rm", "-q", "deleted_idx/f.txt"});
    write_file(repo / "modified_wt/f.txt", "2\n");
    write_file(repo / "modified_both/f.txt", "2\n");
    git(repo, {"add", "modified_both"});
    write_file(repo / "modified_both/f.txt", "3\n");
    git(repo, {"mv", "renamed/old.txt", "renamed/new.txt"});

    struct Row {
        std::string entry;
        std::string code;  // what git reports, checked so the fixture means what it says
        std::string letter;
    } rows[] = {
        {"untracked", "??", "U"},   {"added", "A ", "A"},       {"added_modified", "AM", "A"},
        {"added_deleted", "AD", "A"}, {"deleted_wt", " D", "D"}, {"deleted_idx", "D ", "D"},
        {"modified_wt", " M", "M"}, {"modified_both", "MM", "M"}, {"renamed", "R ", "M"},
        {"conflict", "UU", "M"},    {"clean", "(none)", ""},    {"clean.txt", "(none)", ""},
    };
    std::string status = test::porcelain_status(repo);
    ordered_json answer = explore(repo.string());
    EXPECT_TRUE(answer.at("is_git").get<bool>());
    Marks marks = marks_of(answer);
    for (const Row& row : rows) {
        // Folders get a trailing slash so that "added" cannot match the lines of added_modified or
        // added_deleted; names with a dot are files and are matched as they are.
        std::string path = row.entry + (row.entry.find('.') == std::string::npos ? "/" : "");
        EXPECT_EQ(status_code_of(status, path), row.code)
            << row.entry << "\n" << status;
        EXPECT_EQ(marks[row.entry], row.letter) << row.entry;
    }

    // Inside a subfolder only the lines below it count; a rename marks the new name.
    EXPECT_EQ(marks_of(explore((repo / "renamed").string())), (Marks{{"new.txt", "M"}}));
    // The added file keeps the A of its first column although its worktree copy changed after
    // staging.
    EXPECT_EQ(marks_of(explore((repo / "added_modified").string())), (Marks{{"f.txt", "A"}}));
}

TEST_F(ExploreApi, QuotedAndNonAsciiNames) {
    fs::path repo = folder();
    test::init_repo(repo);
    const std::string names[] = {"with blank.txt", "quo\"te.txt", "back\\slash.txt", "tab\tname.txt",
                                 "日本語.txt", "old name.txt"};
    std::map<std::string, std::string> files;
    for (const std::string& name : names) files[name] = "1\n";
    test::commit_files(repo, files, "base");
    // Every name is committed and then changed, so each would be M if its status line matched its
    // name.
    for (const std::string& name : names) write_file(repo / name, "2\n");
    // The rename takes old name.txt off the disk, so only the new name is listed and marked.
    git(repo, {"mv", "old name.txt", "new name.txt"});

    // Quotes round a name are taken off; names that git escapes inside the
    // quotes keep the escapes and match no entry.
    EXPECT_EQ(marks_of(explore(repo.string())),
              (Marks{{"with blank.txt", "M"}, {"quo\"te.txt", ""}, {"back\\slash.txt", ""}, {"tab\tname.txt", ""},
                     {"日本語.txt", "M"}, {"new name.txt", "M"}}));
}

TEST_F(ExploreApi, UntrackedFoldersAndTheLastLineForAnEntry) {
    fs::path repo = test::repo_with(folder(), {{"mix/a.txt", "1\n"}, {"tracked/a.txt", "1\n"}});
    write_file(repo / "mix/a.txt", "2\n");
    write_file(repo / "mix/z.txt", "new\n");  // listed after the change: it decides
    write_file(repo / "newdir/sub/deeper/f.txt", "1\n");
    // tracked/newsub is untracked inside a tracked folder, so git names newsub/ and tracked is
    // marked U by that line, its a.txt being clean.
    write_file(repo / "tracked/newsub/f.txt", "1\n");

    // newdir is named once by git as a whole untracked tree, however deep its file lies.
    EXPECT_EQ(marks_of(explore(repo.string())), (Marks{{"mix", "U"}, {"newdir", "U"}, {"tracked", "U"}}));
    EXPECT_EQ(marks_of(explore((repo / "tracked").string())), (Marks{{"a.txt", ""}, {"newsub", "U"}}));
    // git names only the untracked ancestor, so nothing below it is marked.
    for (const char* inside : {"newdir", "newdir/sub", "tracked/newsub"}) {
        ordered_json answer = explore((repo / inside).string());
        // These folders still lie inside the repository, so is_git stays true while every mark is
        // empty.
        EXPECT_TRUE(answer.at("is_git").get<bool>()) << inside;
        for (const auto& [name, mark] : marks_of(answer)) EXPECT_EQ(mark, "") << inside << "/" << name;
    }
}

// A file answers with its own path, its parent and is_git, with no items and no mark, even when
// the file is modified.
TEST_F(ExploreApi, FileAnswers) {
    fs::path repo = test::repo_with(folder() / "repo", {{"src/a.txt", "1\n"}});
    write_file(repo / "src/a.txt", "2\n");
    write_file(folder() / "loose.txt", "x");

    EXPECT_EQ(explore((repo / "src/a.txt").string()),
              (ordered_json{{"type", "file"},
                            {"path", (repo / "src/a.txt").string()},
                            {"parent_path", (repo / "src").string()},
                            {"is_git", true}}));
    EXPECT_EQ(explore((folder() / "loose.txt").string()),
              (ordered_json{{"type", "file"},
                            {"path", (folder() / "loose.txt").string()},
                            {"parent_path", folder().string()},
                            {"is_git", false}}));
}

TEST_F(ExploreApi, FolderOutsideAnyRepository) {
    fs::path dir = folder();
    write_file(dir / "sub/x.txt", "");
    write_file(dir / "a.txt", "");
    // ordered_json compares its keys in order, so this also fixes the field order, and the items
    // list the folder sub before the file a.txt.
    EXPECT_EQ(explore(dir.string()),
              (ordered_json{{"type", "folder"},
                            {"current_path", dir.string()},
                            {"parent_path", dir.parent_path().string()},
                            {"is_git", false},
                            {"items",
                             {{{"name", "sub"}, {"type", "folder"}, {"is_modified", false}, {"git_status", ""}},
                              {{"name", "a.txt"}, {"type", "file"}, {"is_modified", false}, {"git_status", ""}}}}}));
}

TEST_F(ExploreApi, SkipListOrderAndLinks) {
    fs::path dir = folder();
    // Left out below are node_modules, __pycache__, .git and tool among the folders and the file
    // vendor, so the match is on the exact name with its case: Vendor and node_modules.txt stay.
    for (const char* name : {"Z", "a", "node_modules", "__pycache__", ".git", "tool", "Vendor", "real"})
        fs::create_directories(dir / name);
    // A temporary file of a save is left out; a name merely like one is not.
    for (const char* name : {"b.txt", "A.txt", "vendor", "node_modules.txt", "iz.txt", "İb.txt",
                             ".b.txt.0123456789abcdef.tmp", ".b.txt.0123456789ABCDEF.tmp"})
        write_file(dir / name, "");
    // The link to a folder is listed as a folder and the broken link as a file.
    fs::create_directory_symlink(dir / "real", dir / "link-to-folder");
    fs::create_symlink(dir / "gone", dir / "broken-link");

    std::vector<std::pair<std::string, std::string>> items;
    ordered_json answer = explore(dir.string());
    // Folders come first, then files, each sorted by the lower-cased name: the upper-case-hex .tmp
    // name sorts first because its dot comes before letters, and A.txt precedes b.txt regardless
    // of case.
    for (const auto& item : answer.at("items")) items.emplace_back(item.at("name"), item.at("type"));
    // Full lower-casing turns İ into i and a combining dot, which sorts after iz.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                         {"a", "folder"}, {"link-to-folder", "folder"}, {"real", "folder"}, {"Vendor", "folder"},
                         {"Z", "folder"}, {".b.txt.0123456789ABCDEF.tmp", "file"}, {"A.txt", "file"}, {"b.txt", "file"}, {"broken-link", "file"},
                         {"iz.txt", "file"}, {"İb.txt", "file"}, {"node_modules.txt", "file"}}));
}

TEST_F(ExploreApi, PathsAndParents) {
    // The root has no parent, given as JSON null; /usr has the root as its parent.
    ordered_json top = explore("/");
    EXPECT_EQ(top.at("current_path"), "/");
    EXPECT_TRUE(top.at("parent_path").is_null());
    EXPECT_EQ(explore("/usr").at("parent_path"), "/");

    // An empty path names the base folder, where the program's folder is hidden.
    ordered_json base = explore("");
    EXPECT_EQ(base.at("current_path"), root().string());
    for (const auto& item : base.at("items")) EXPECT_NE(item.at("name"), "tool");
    // A relative path is taken under the base folder.
    fs::path dir = folder();
    // A bare folder name resolves under the base folder to the same path that folder() gives.
    EXPECT_EQ(explore(dir.filename().string()).at("current_path"), dir.string());
}

TEST_F(ExploreApi, FailuresOfThePathAndOfTheListing) {
    fs::path dir = folder();
    // A missing path answers 404 with only a detail field.
    ordered_json missing = explore((dir / "missing").string(), 404);
    EXPECT_EQ(missing, (ordered_json{{"detail", "対象のファイルまたはフォルダが見つかりません。"}}));

    // Neither a file nor a folder: the listing fails.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ordered_json failed = explore((dir / "fifo").string(), 500);
    EXPECT_EQ(failed, (ordered_json{{"detail", "ディレクトリの展開に失敗しました。"}}));
    std::string log = server().error_log();
    // The error log gets two lines: the cause with the path in parentheses, then the API error
    // naming status, method, route and detail.
    EXPECT_NE(log.find("[ERROR] ディレクトリの展開失敗 (" + (dir / "fifo").string() + "): "), std::string::npos) << log;
    EXPECT_NE(log.find("API Error [500] on GET /api/explore - Detail: ディレクトリの展開に失敗しました。"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace orindel
