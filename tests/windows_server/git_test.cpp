// Git through the Windows server under Wine, reached by Windows paths: the
// listing's change marks, a file's history and past versions, a commit and a
// repository start, with git.exe forwarding to the machine's git
// (forwarding_git.h says what only Git for Windows itself can show); and the
// answers of a server that finds no git on its search path. The expected
// answers are those of the Linux service; only the path texts differ.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/git_repo.h"
#include "support/temp_dir.h"
#include "windows_server/forwarding_git.h"
#include "windows_server/line_ends.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::git;
using test::windows_path;
using test::windows_path_with_slashes;
using test::write_file;

// Answer bodies compared whole are kept as JSON; NOTHING_COMMITTED and STARTED are plain strings
// because one is checked against a single field and the other is placed inside a larger body.
const ordered_json NOT_IN_GIT = {{"detail", "Git管理外です。"}};
const ordered_json NO_SUCH_VERSION = {{"detail", "該当コミットに対象ファイルが存在しません。"}};
const std::string NOTHING_COMMITTED = "コミットする変更がないか、コミットに失敗しました。";
const ordered_json ALREADY_A_REPOSITORY = {{"detail", "既にGitリポジトリとして管理されています。"}};
const std::string STARTED = "Gitリポジトリを初期化し、すべてのファイルを管理対象に追加しました。";

// `git rev-parse --short HEAD` prints the short hash and a newline; cutting at the first '\n'
// leaves text that can equal the "hash" field of a history answer.
std::string head_hash(const fs::path& repo) {
    std::string hash = git(repo, {"rev-parse", "--short", "HEAD"}).standard_output;
    return hash.substr(0, hash.find('\n'));
}

// is_modified follows from the mark: item("clean", "folder") gives false with git_status "", and
// item("changed", "folder", "M") gives true with "M".
ordered_json item(const std::string& name, const std::string& type, const std::string& mark = "") {
    return {{"name", name}, {"type", type}, {"is_modified", !mark.empty()}, {"git_status", mark}};
}

// The requests of the git endpoints, each path as the request names it.
class GitRequests : public test::WindowsServerSuite {
protected:
    // Requests that name a relative path, such as "listed" or "history\\src\\a.txt", are resolved
    // against this folder, the server's BASE_DIR.
    static fs::path base() { return workspace().base(); }

    static test::JsonAnswer explore(const std::string& path) {
        return test::get_json(server(), "/api/explore", {{"path", path}});
    }
    static test::JsonAnswer history(const std::string& file) {
        return test::get_json(server(), "/api/git/history", {{"filepath", file}});
    }
    // commit_hash is sent only when a commit is given; without it the server shows the file as of
    // HEAD.
    static test::JsonAnswer show(const std::string& file, std::optional<std::string> commit = std::nullopt) {
        httplib::Params params{{"filepath", file}};
        if (commit) params.emplace("commit_hash", *commit);
        return test::get_json(server(), "/api/git-show", params);
    }
    static test::JsonAnswer commit(const std::string& target, const std::string& message) {
        return test::post_json(server(), "/api/git/commit", {{"filepath", target}, {"message", message}});
    }
    static test::JsonAnswer init(const std::string& target) {
        return test::post_json(server(), "/api/git/init", {{"folderpath", target}});
    }

    // The next start of the suite's server gets `environment` too.
    static void add_to_server_environment(const std::map<std::string, std::string>& environment) {
        // Does nothing unless test::windows_server_exe() yields a server; otherwise each variable
        // overwrites any variable of the same name already in the workspace options.
        if (!test::windows_server_exe()) return;
        for (const auto& [name, value] : environment) workspace().options().environment[name] = value;
    }
};

// A server that finds the forwarding git.exe on its search path.
class WindowsServerGit : public GitRequests {
protected:
    // The base suite is set up first. The forwarding folder's variables are then added, so they
    // take effect when the server next starts.
    static void SetUpTestSuite() {
        GitRequests::SetUpTestSuite();
        // If the forwarder was not built, forwarding_ stays null and SetUp skips every test of the
        // suite.
        if (!test::ForwardingGit::available()) return;
        forwarding_ = new test::ForwardingGit;
        add_to_server_environment(forwarding_->server_environment());
    }
    // The base teardown runs before the folder holding git.exe is removed. Deleting a null
    // forwarding_ does nothing when the forwarder was never built.
    static void TearDownTestSuite() {
        GitRequests::TearDownTestSuite();
        delete forwarding_;
        forwarding_ = nullptr;
    }
    void SetUp() override {
        GitRequests::SetUp();
        // Checking IsSkipped keeps a test that the base SetUp already skipped from being skipped a
        // second time.
        if (!IsSkipped() && !test::ForwardingGit::available())
            GTEST_SKIP() << "git_forwarder.exe was not built: the Linux build found no MinGW compiler";
    }

private:
    static test::ForwardingGit* forwarding_;
};

test::ForwardingGit* WindowsServerGit::forwarding_ = nullptr;

// Each spelling of the same place (backslashes, forward slashes, a trailing slash, relative to
// BASE_DIR) must give a byte-equal answer. The server must therefore reduce every spelling to one
// form.
TEST_F(WindowsServerGit, TheListingMarksChangesInEveryFormOfThePath) {
    const fs::path repo = test::repo_with(base() / "listed", {{"changed/a.txt", "1\n"},
                                                              {"clean/c.txt", "1\n"},
                                                              {"日本語.txt", "1\n"}});
    write_file(repo / "changed/a.txt", "2\n");
    write_file(repo / "日本語.txt", "2\n");
    write_file(repo / "fresh/new.txt", "x\n");
    write_file(repo / "loose.txt", "x\n");
    write_file(repo / "staged/n.txt", "x\n");
    git(repo, {"add", "staged"});

    // current_path and parent_path always come back with forward slashes, whatever form the
    // request used. Folders are listed before files.
    const ordered_json top_answer = {{"type", "folder"},
                                     {"current_path", windows_path_with_slashes(repo)},
                                     {"parent_path", windows_path_with_slashes(base())},
                                     {"is_git", true},
                                     {"items",
                                      {item("changed", "folder", "M"), item("clean", "folder"),
                                       item("fresh", "folder", "U"), item("staged", "folder", "A"),
                                       item("loose.txt", "file", "U"), item("日本語.txt", "file", "M")}}};
    const ordered_json inner_answer = {{"type", "folder"},
                                       {"current_path", windows_path_with_slashes(repo / "changed")},
                                       {"parent_path", windows_path_with_slashes(repo)},
                                       {"is_git", true},
                                       {"items", {item("a.txt", "file", "M")}}};
    const ordered_json file_answer = {{"type", "file"},
                                      {"path", windows_path_with_slashes(repo / "changed/a.txt")},
                                      {"parent_path", windows_path_with_slashes(repo / "changed")},
                                      {"is_git", true}};
    struct Case {
        const char* name;
        std::string path;
        ordered_json answer;
    } cases[] = {
        {"the top folder, with backslashes", windows_path(repo), top_answer},
        {"the top folder, with forward slashes and a trailing one", windows_path_with_slashes(repo) + "/",
         top_answer},
        {"the top folder, relative to BASE_DIR", "listed", top_answer},
        {"a folder below the top, with backslashes", windows_path(repo / "changed"), inner_answer},
        {"a folder below the top, relative with a backslash", "listed\\changed", inner_answer},
        {"a file", windows_path(repo / "changed/a.txt"), file_answer},
    };
    // SCOPED_TRACE puts the case's name and path into any failure message, so a failing spelling
    // can be identified.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.path);
        test::JsonAnswer answer = explore(c.path);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, c.answer);
    }
}

TEST_F(WindowsServerGit, HistoryAndPastVersionsOfAFileNamedByAWindowsPath) {
    const fs::path repo = base() / "history";
    test::init_repo(repo);
    test::commit_files(repo, {{"src/a.txt", "one\n"}}, "first");
    const std::string first = head_hash(repo);
    // The expected message for this commit is "second ", with nothing from "<SEP>" on. The content
    // is committed with CR LF, while the show answer for HEAD expects "two\n".
    test::commit_files(repo, {{"src/a.txt", "two\r\n"}}, "second <SEP> cut");
    const std::string second = head_hash(repo);
    // This commit touches only other.txt, so src/a.txt's history keeps two entries, newest first.
    // Counting back from HEAD, HEAD~2 is the first commit.
    test::commit_files(repo, {{"other.txt", "x\n"}}, "another file");
    // An untracked file inside a repository answers 200 with an empty history. A file outside any
    // repository answers 400 with NOT_IN_GIT.
    write_file(repo / "src/untracked.txt", "x\n");
    write_file(base() / "outside/loose.txt", "x\n");

    const ordered_json both_commits = {
        {"history",
         {{{"hash", second}, {"date", "2024-03-05"}, {"message", "second "}},
          {{"hash", first}, {"date", "2024-03-05"}, {"message", "first"}}}}};
    const ordered_json no_commits = {{"history", ordered_json::array()}};
    struct HistoryCase {
        const char* name;
        std::string file;
        int status;
        ordered_json answer;
    } history_cases[] = {
        {"backslashes", windows_path(repo / "src/a.txt"), 200, both_commits},
        {"forward slashes", windows_path_with_slashes(repo / "src/a.txt"), 200, both_commits},
        {"relative to BASE_DIR, with a backslash", "history\\src\\a.txt", 200, both_commits},
        {"never committed", windows_path(repo / "src/untracked.txt"), 200, no_commits},
        {"in no repository", windows_path(base() / "outside/loose.txt"), 400, NOT_IN_GIT},
    };
    for (const HistoryCase& c : history_cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.file);
        test::JsonAnswer answer = history(c.file);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.answer);
    }

    struct ShowCase {
        std::optional<std::string> commit;
        int status;
        ordered_json answer;
    } show_cases[] = {
        {std::nullopt, 200, {{"code", "two\n"}}},  // HEAD; kept with CR LF in the commit
        {first, 200, {{"code", "one\n"}}},
        {"HEAD~2", 200, {{"code", "one\n"}}},
        {"no-such-revision", 404, NO_SUCH_VERSION},
    };
    // Every case reads src/a.txt by its backslash Windows path. Only the revision changes between
    // cases.
    for (const ShowCase& c : show_cases) {
        SCOPED_TRACE(c.commit.value_or("(absent)"));
        test::JsonAnswer answer = show(windows_path(repo / "src/a.txt"), c.commit);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.answer);
    }
    test::JsonAnswer outside = show(windows_path(base() / "outside/loose.txt"));
    EXPECT_EQ(outside.status, 400);
    EXPECT_EQ(outside.body, NOT_IN_GIT);
}

TEST_F(WindowsServerGit, CommitAFileAndAFolderNamedByWindowsPaths) {
    const fs::path repo =
        test::repo_with(base() / "commits", {{"a.txt", "1\n"}, {"other.txt", "1\n"}, {"sub/b.txt", "1\n"}});
    write_file(repo / "a.txt", "2\n");
    write_file(repo / "other.txt", "2\n");
    write_file(repo / "sub/b.txt", "2\n");
    write_file(repo / "sub/new.txt", "new\n");

    // The message passes the Windows command line as one argument.
    const std::string message = "-- \"quoted\" & 'single' $HOME %PATH%\nsecond line";
    // Committing a file names only that file. other.txt and the sub folder stay changed for the
    // later steps.
    test::JsonAnswer answer = commit(windows_path(repo / "a.txt"), message);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body,
              (ordered_json{{"status", "success"}, {"message", "「" + message + "」でコミットが完了しました。"}}));
    // The output is the message followed by two newlines: `git log --format=%B` ends the body with
    // a newline and adds one more after it.
    EXPECT_EQ(git(repo, {"log", "-1", "--format=%B"}).standard_output, message + "\n\n");
    EXPECT_EQ(git(repo, {"show", "--name-only", "--format=", "HEAD"}).standard_output, "a.txt\n");

    // A folder commit takes every change below the folder, including the untracked sub/new.txt.
    // other.txt is left as the only change, shown as " M".
    answer = commit(windows_path_with_slashes(repo / "sub"), "folder");
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(git(repo, {"show", "--name-only", "--format=", "HEAD"}).standard_output, "sub/b.txt\nsub/new.txt\n");
    EXPECT_EQ(test::porcelain_status(repo), " M other.txt\n");

    // a.txt has not changed since the first commit, so there is nothing to commit. The relative
    // backslash path must still resolve to that file.
    answer = commit("commits\\a.txt", "nothing");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body.value("detail", ""), NOTHING_COMMITTED) << answer.body.dump();
}

TEST_F(WindowsServerGit, StartARepositoryNamedByAWindowsPathOnlyOnce) {
    const fs::path dir = base() / "started";
    write_file(dir / "a.txt", "1\n");
    write_file(dir / "sub/b.txt", "1\n");
    write_file(base() / "single/only.txt", "1\n");

    test::JsonAnswer answer = init(windows_path(dir));
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body, (ordered_json{{"status", "success"}, {"message", STARTED}}));
    // init stages every file but makes no commit, so HEAD does not resolve. The `true` passed to
    // git lets that failure return its exit code.
    EXPECT_EQ(test::porcelain_status(dir), "A  a.txt\nA  sub/b.txt\n");
    EXPECT_NE(git(dir, {"rev-parse", "--verify", "-q", "HEAD"}, true).exit_code, 0);

    // The top folder, a folder inside it and a file inside it are all refused, because each
    // already lies in the new repository.
    for (const std::string& again :
         {windows_path(dir), windows_path(dir / "sub"), windows_path_with_slashes(dir / "a.txt")}) {
        answer = init(again);
        EXPECT_EQ(answer.status, 400) << again;
        EXPECT_EQ(answer.body, ALREADY_A_REPOSITORY) << again;
    }
    // This confirms that the refused init in sub left no nested repository behind.
    EXPECT_FALSE(fs::exists(dir / "sub/.git"));

    // A file stands for its folder.
    answer = init("single\\only.txt");
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_TRUE(fs::is_directory(base() / "single/.git"));
    EXPECT_EQ(test::porcelain_status(base() / "single"), "A  only.txt\n");
}

// A server whose search path holds no git.exe: the Windows PATH under Wine
// names only Wine's own folders.
class WindowsServerWithoutGit : public GitRequests {
protected:
    // Only git's isolated settings are added here, with no WINEPATH. The Windows PATH therefore
    // never names a folder that holds git.exe.
    static void SetUpTestSuite() {
        GitRequests::SetUpTestSuite();
        add_to_server_environment(test::isolated_git_environment());
    }
};

// Even with a modified and an untracked file, the listing reports is_git false and gives no marks.
TEST_F(WindowsServerWithoutGit, TheListingAnswersWithoutMarks) {
    const fs::path repo = test::repo_with(base() / "repo", {{"a.txt", "1\n"}});
    write_file(repo / "a.txt", "2\n");
    write_file(repo / "new.txt", "x");

    test::JsonAnswer answer = explore(windows_path(repo));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, (ordered_json{{"type", "folder"},
                                         {"current_path", windows_path_with_slashes(repo)},
                                         {"parent_path", windows_path_with_slashes(base())},
                                         {"is_git", false},
                                         {"items", {item("a.txt", "file"), item("new.txt", "file")}}}));
    // The default of true means a missing "is_git" key also fails the check.
    EXPECT_EQ(explore(windows_path(repo / "a.txt")).body.value("is_git", true), false);
}

// Every request is sent while the array is built, before the log is read, so the log already holds
// each failure. commit and init fail through the general internal-error path and log a "Server
// Error on POST" line. The other endpoints answer with a detail of their own and log an [ERROR]
// line.
TEST_F(WindowsServerWithoutGit, EachEndpointAnswersItsOwn500AndTheLogKeepsWindowsLineEnds) {
    const fs::path repo = test::repo_with(base() / "repo", {{"a.txt", "1\n"}});
    const std::string file = windows_path(repo / "a.txt");
    const std::string folder = windows_path(repo);
    struct Case {
        std::string path;
        test::JsonAnswer answer;
        std::string detail_start;
        std::string log_line;
    } cases[] = {
        {"/api/git/commit", commit(file, "m"), "サーバー内部エラー: cannot start 'git'",
         "Server Error on POST /api/git/commit\r\n"},
        {"/api/git/init", init(windows_path(base())), "サーバー内部エラー: cannot start 'git'",
         "Server Error on POST /api/git/init\r\n"},
        {"/api/git/history", history(file), "Git履歴一覧の取得に失敗しました。",
         "[ERROR] Git履歴取得失敗: cannot start 'git'"},
        {"/api/git-show", show(file), "Git履歴取得に失敗しました。", "[ERROR] Git Show Error: cannot start 'git'"},
        {"/api/git/staged", test::get_json(server(), "/api/git/staged", {{"path", folder}}),
         "ステージ状況の取得に失敗しました。", "[ERROR] Gitステージ確認失敗: cannot start 'git'"},
        {"/api/git/branch", test::get_json(server(), "/api/git/branch", {{"path", folder}}),
         "Gitブランチの取得に失敗しました。", "[ERROR] Gitブランチ取得失敗: cannot start 'git'"},
    };
    const std::string log = workspace().error_log();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.answer.status, 500);
        // A missing "detail" becomes "", which cannot start with any of the non-empty prefixes.
        const std::string detail = c.answer.body.value("detail", "");
        EXPECT_TRUE(detail.starts_with(c.detail_start)) << detail;
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    }
    // The traces of the unexpected failures are written over several lines,
    // each ending in CR LF, and an empty line follows each.
    EXPECT_NE(log.find("Server Error on POST /api/git/commit\r\nTraceback (innermost last):\r\n  in "),
              std::string::npos)
        << log;
    // An empty line between CR LF ends shows as two CR LF pairs in a row.
    EXPECT_NE(log.find("\r\n\r\n"), std::string::npos) << log;
    // Every line of the log, the trace lines included, must end in CR LF; a bare LF anywhere fails
    // this.
    EXPECT_TRUE(test::has_only_crlf_line_ends(log));
}

}  // namespace
}  // namespace orindel
