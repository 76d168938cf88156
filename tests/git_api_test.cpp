// History, past versions, commit and repository start against the real
// service and real git repositories.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/git_repo.h"
#include "support/api_calls.h"
#include "support/shared_server.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::git;
using test::read_file;
using test::write_file;

// Tests compare answer bodies whole against these objects, so each detail text must match the
// service's text exactly; tests that expect an extra git_output field compare only through
// .at("detail").
const ordered_json NOT_IN_GIT = {{"detail", "Git管理外です。"}};
const ordered_json NO_SUCH_VERSION = {{"detail", "該当コミットに対象ファイルが存在しません。"}};
const ordered_json NOTHING_COMMITTED = {{"detail", "コミットする変更がないか、コミットに失敗しました。"}};
const ordered_json ALREADY_A_REPOSITORY = {{"detail", "既にGitリポジトリとして管理されています。"}};
const ordered_json NOT_FOUND = {{"detail", "対象のファイルまたはフォルダが見つかりません。"}};

// Runs git rev-parse --short and keeps the text before the first newline, so the hash has the same
// form as the hashes in history answers; if there is no newline, find gives npos and substr keeps
// the whole output.
std::string head_hash(const fs::path& repo, const std::string& revision = "HEAD") {
    std::string hash = git(repo, {"rev-parse", "--short", revision}).standard_output;
    return hash.substr(0, hash.find('\n'));
}

// Counts the commits reachable from HEAD; std::stoi stops at the trailing newline, so an output of
// "3\n" gives 3.
int commit_count(const fs::path& repo) {
    return std::stoi(git(repo, {"rev-list", "--count", "HEAD"}).standard_output);
}

// Starts one server for the whole suite with an isolated git environment and stops it after the
// last test. The helpers wrap each endpoint so tests pass paths rather than raw query parameters,
// and every test builds its repositories under folder().
class GitApi : public test::SharedServerTest {
protected:
    // Because the server outlives single tests, error_log() also holds lines from earlier tests,
    // which is why the log checks below search with find rather than comparing the whole text.
    static void SetUpTestSuite() { start_server(test::isolated_git_environment()); }
    static void TearDownTestSuite() { stop_server(); }

    static test::JsonAnswer history(const fs::path& file) {
        return test::get_json(server(), "/api/git/history", {{"filepath", file.string()}});
    }
    // commit_hash is sent only when commit holds a value, so nullopt tests the server's default
    // revision, while an empty string is sent as an empty parameter.
    static test::JsonAnswer show(const fs::path& file, std::optional<std::string> commit = std::nullopt) {
        httplib::Params params{{"filepath", file.string()}};
        if (commit) params.emplace("commit_hash", *commit);
        return test::get_json(server(), "/api/git-show", params);
    }
    static test::JsonAnswer commit(const fs::path& target, const std::string& message) {
        return test::post_json(server(), "/api/git/commit", {{"filepath", target.string()}, {"message", message}});
    }
    static test::JsonAnswer init(const fs::path& target) {
        return test::post_json(server(), "/api/git/init", {{"folderpath", target.string()}});
    }
};

TEST_F(GitApi, HistoryNewestFirstWithSubjectsCutAtSeparators) {
    fs::path repo = folder();
    test::init_repo(repo);
    test::commit_files(repo, {{"a.txt", "1\n"}}, "first");
    std::string first = head_hash(repo);
    test::commit_files(repo, {{"a.txt", "2\n"}}, "has <SEP> inside");
    std::string second = head_hash(repo);
    test::commit_files(repo, {{"a.txt", "3\n"}}, "before\u2028after<SEP>x");
    std::string third = head_hash(repo);
    test::commit_files(repo, {{"b.txt", "1\n"}}, "another file");

    test::JsonAnswer answer = history(repo / "a.txt");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, (ordered_json{{"history",
                                          {{{"hash", third}, {"date", "2024-03-05"}, {"message", "before"}},
                                           {{"hash", second}, {"date", "2024-03-05"}, {"message", "has "}},
                                           {{"hash", first}, {"date", "2024-03-05"}, {"message", "first"}}}}}));
}

// Plain history stops at the move and gives one entry. With follow=true it goes back across the
// rename, and each entry adds the author, a full time and the path the file had in that commit.
TEST_F(GitApi, AFollowedHistoryGoesBackAcrossARenameWithAuthorTimeAndPath) {
    fs::path repo = folder();
    test::init_repo(repo);
    test::commit_files(repo, {{"tool.py", "one\n"}}, "add tool");
    std::string first = head_hash(repo);
    test::commit_files(repo, {{"tool.py", "two\n"}, {"other.txt", "x\n"}}, "change tool");
    std::string second = head_hash(repo);
    fs::create_directories(repo / "src");
    test::git(repo, {"mv", "tool.py", "src/tool.py"});
    test::git(repo, {"commit", "-q", "-m", "move into src"});
    std::string moved = head_hash(repo);

    // The Part's history stops at the move; the followed one goes on, each
    // entry naming the file's path in its commit.
    EXPECT_EQ(history(repo / "src/tool.py").body.at("history").size(), 1u);
    // follow is sent by hand because the history helper passes only filepath.
    test::JsonAnswer followed =
        test::get_json(server(), "/api/git/history", {{"filepath", (repo / "src/tool.py").string()}, {"follow", "true"}});
    ASSERT_EQ(followed.status, 200);
    // The time's offset is the machine's own zone, which the commits took.
    ordered_json entries = followed.body.at("history");
    // Only the local clock part of each time is checked, because the zone offset depends on the
    // machine. The time is then blanked so that the whole array can be compared with entry().
    for (auto& each : entries) {
        EXPECT_TRUE(each.at("time").get<std::string>().starts_with("2024-03-05T10:00:00")) << each.dump();
        each["time"] = "";
    }
    auto entry = [](const std::string& hash, const std::string& message, const std::string& path) {
        return ordered_json{{"hash", hash}, {"date", "2024-03-05"}, {"message", message}, {"author", "Orindel Test"},
                            {"time", ""}, {"path", path}};
    };
    EXPECT_EQ(entries, (ordered_json{entry(moved, "move into src", "src/tool.py"),
                                                         entry(second, "change tool", "tool.py"),
                                                         entry(first, "add tool", "tool.py")}));

    // A version from before the move, by its path then.
    httplib::Params params{{"filepath", (repo / "src/tool.py").string()}, {"commit_hash", first}, {"path_in_commit", "tool.py"}};
    // With path_in_commit the first commit is read under its old name and gives "one\n". Without
    // it, the lookup of src/tool.py in that commit finds no file and answers 404.
    EXPECT_EQ(test::get_json(server(), "/api/git-show", params).body, (ordered_json{{"code", "one\n"}}));
    EXPECT_EQ(show(repo / "src/tool.py", first).status, 404);
}

// Before any commit git log itself fails, yet the answer is still 200 with an empty array. After a
// commit exists, untracked and staged-only files also answer with an empty array.
TEST_F(GitApi, HistoryIsEmptyForFilesWithoutCommits) {
    fs::path repo = folder() / "repo";
    test::init_repo(repo);
    write_file(repo / "before-any-commit.txt", "x");  // git log fails: no commit yet
    EXPECT_EQ(history(repo / "before-any-commit.txt").body, (ordered_json{{"history", ordered_json::array()}}));

    test::commit_files(repo, {{"a.txt", "1\n"}}, "base");
    write_file(repo / "untracked.txt", "x");
    write_file(repo / "staged.txt", "x");
    git(repo, {"add", "staged.txt"});
    // Both files exist on disk, so they pass the path checks and reach git; neither is in any
    // commit.
    for (const char* name : {"untracked.txt", "staged.txt"}) {
        test::JsonAnswer answer = history(repo / name);
        EXPECT_EQ(answer.status, 200) << name;
        EXPECT_EQ(answer.body, (ordered_json{{"history", ordered_json::array()}})) << name;
    }
}

// The inner repository sits inside the outer one's folder. A single entry "inner commit" and the
// inner file's content show that both lookups use the nearest enclosing repository.
TEST_F(GitApi, HistoryAndShowLookUpTheInnermostRepository) {
    fs::path outer = folder();
    test::init_repo(outer);
    test::commit_files(outer, {{"top.txt", "1\n"}}, "outer commit");
    fs::path inner = outer / "nested";
    test::init_repo(inner);
    test::commit_files(inner, {{"deep/x.txt", "inner text\n"}}, "inner commit");

    test::JsonAnswer answer = history(inner / "deep/x.txt");
    ASSERT_EQ(answer.body.at("history").size(), 1u) << answer.body.dump();
    EXPECT_EQ(answer.body.at("history")[0].at("message"), "inner commit");
    EXPECT_EQ(show(inner / "deep/x.txt").body, (ordered_json{{"code", "inner text\n"}}));
}

// Both history and show must give the same status and body for each bad path: a file outside any
// repository gives 400, a missing path 404 and a folder 400. With no filepath both endpoints
// answer 422, even when commit_hash is given.
TEST_F(GitApi, PathFailuresComeBeforeGit) {
    fs::path dir = folder();
    write_file(dir / "loose.txt", "x");
    struct Case {
        fs::path file;
        int status;
        ordered_json body;
    } cases[] = {
        {dir / "loose.txt", 400, NOT_IN_GIT},
        {dir / "missing.txt", 404, NOT_FOUND},
        {dir, 400, {{"detail", "指定されたパスはファイルではありません。"}}},
    };
    for (const Case& c : cases) {
        // The braced list sends both requests before any comparison runs.
        for (const test::JsonAnswer& answer : {history(c.file), show(c.file)}) {
            EXPECT_EQ(answer.status, c.status) << c.file;
            EXPECT_EQ(answer.body, c.body) << c.file;
        }
    }
    EXPECT_EQ(test::get_json(server(), "/api/git/history").status, 422);
    EXPECT_EQ(test::get_json(server(), "/api/git-show", {{"commit_hash", "HEAD"}}).status, 422);
}

// a.txt has four states: committed "one", committed "two" (tagged v2 and on main), staged "staged"
// and "working tree" on disk. No case returns the working tree text, so show reads only committed
// or staged versions. Any revision name git accepts works as commit_hash.
TEST_F(GitApi, ShowEachVersionOfAFile) {
    fs::path repo = folder();
    test::init_repo(repo);
    test::commit_files(repo, {{"a.txt", "one\n"}}, "first");
    std::string first = head_hash(repo);
    test::commit_files(repo, {{"a.txt", "two\n"}, {"later.txt", "x"}}, "second");
    git(repo, {"tag", "v2"});
    write_file(repo / "a.txt", "staged\n");
    git(repo, {"add", "a.txt"});
    write_file(repo / "a.txt", "working tree\n");

    struct Case {
        std::optional<std::string> commit;
        std::string code;
    } cases[] = {
        {std::nullopt, "two\n"},  // HEAD when the parameter is absent
        {"HEAD", "two\n"},
        {first, "one\n"},
        {"HEAD~1", "one\n"},
        {"v2", "two\n"},
        {"main", "two\n"},
        {"", "staged\n"},  // ":path" is the version in the staging area
    };
    // value_or labels the failing case; an absent parameter prints as "(absent)" so it can be told
    // apart from the empty string.
    for (const Case& c : cases) {
        test::JsonAnswer answer = show(repo / "a.txt", c.commit);
        EXPECT_EQ(answer.status, 200) << c.commit.value_or("(absent)");
        EXPECT_EQ(answer.body, (ordered_json{{"code", c.code}})) << c.commit.value_or("(absent)");
    }
}

// b.txt first appears in the second commit, so the first commit lacks it. An unknown revision and
// the values starting with "-" all give the same 404. If "--output=..." reached git as an option,
// git would write the trap file, so the final check shows the value was stopped.
TEST_F(GitApi, ShowAnswers404WhenTheVersionIsMissing) {
    fs::path repo = folder();
    test::init_repo(repo);
    test::commit_files(repo, {{"a.txt", "1\n"}}, "first");
    std::string first = head_hash(repo);
    test::commit_files(repo, {{"b.txt", "1\n"}}, "adds b");
    fs::path trap = folder() / "written-by-git";

    // A value that begins with "-" never reaches git, which would read it as an option.
    for (const std::string& commit : {first, std::string("no-such-revision"), std::string("--output=") + trap.string(),
                                      std::string("-h")}) {
        test::JsonAnswer answer = show(repo / "b.txt", commit);
        EXPECT_EQ(answer.status, 404) << commit;
        EXPECT_EQ(answer.body, NO_SUCH_VERSION) << commit;
    }
    EXPECT_FALSE(fs::exists(trap));
}

// The stored bytes keep CRLF, a lone CR and a byte that is not valid UTF-8. show returns them with
// line endings turned into LF and the bad byte replaced by U+FFFD, the same decoding the RunGit
// tests check.
TEST_F(GitApi, ShowDecodesLikeEveryGitRun) {
    fs::path repo = folder();
    test::init_repo(repo);
    test::commit_files(repo, {{"crlf.txt", "a\r\nb\rc\r\n"}, {"latin1.txt", "caf\xe9\n"}}, "kept as written");
    EXPECT_EQ(show(repo / "crlf.txt").body, (ordered_json{{"code", "a\nb\nc\n"}}));
    EXPECT_EQ(show(repo / "latin1.txt").body, (ordered_json{{"code", "caf\uFFFD\n"}}));
}

// Committing a file stages that file and takes everything already in the index, here
// staged-before.txt as well. other.txt is changed but not staged, so it stays " M". The message
// with quotes, shell characters and a second line comes back unchanged, and the answer quotes it
// in 「」.
TEST_F(GitApi, CommitAFileTakesEverythingStagedAndTheMessageUnchanged) {
    fs::path repo = test::repo_with(folder(), {{"a.txt", "1\n"}, {"other.txt", "1\n"}});
    write_file(repo / "a.txt", "2\n");
    write_file(repo / "staged-before.txt", "x\n");
    git(repo, {"add", "staged-before.txt"});
    write_file(repo / "other.txt", "2\n");

    const std::string message = "-- \"quoted\" & 'single' $HOME\nsecond line";
    test::JsonAnswer answer = commit(repo / "a.txt", message);
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body, (ordered_json{{"status", "success"}, {"message", "「" + message + "」でコミットが完了しました。"}}));
    // %B prints the raw message with its own final newline, and log adds one more after the entry,
    // hence the two newlines.
    EXPECT_EQ(git(repo, {"log", "-1", "--format=%B"}).standard_output, message + "\n\n");
    EXPECT_EQ(git(repo, {"show", "--name-only", "--format=", "HEAD"}).standard_output, "a.txt\nstaged-before.txt\n");
    EXPECT_EQ(test::porcelain_status(repo), " M other.txt\n");
}

// A file named "-A" and the message "--amend" must stay a path and a message. As options, "add -A"
// would also stage x.txt and "--amend" would rewrite the last commit. The commit count rising by
// one and x.txt staying " M" show that neither happened.
TEST_F(GitApi, ValuesThatLookLikeOptionsStayAPathAndAMessage) {
    fs::path repo = test::repo_with(folder(), {{"-A", "1\n"}, {"x.txt", "1\n"}});
    write_file(repo / "-A", "2\n");
    write_file(repo / "x.txt", "2\n");  // "add -A" would stage this too

    int before = commit_count(repo);
    test::JsonAnswer answer = commit(repo / "-A", "--amend");
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(commit_count(repo), before + 1);  // a new commit, not an amended one
    EXPECT_EQ(git(repo, {"log", "-1", "--format=%s"}).standard_output, "--amend\n");
    EXPECT_EQ(test::porcelain_status(repo), " M x.txt\n");
    // History and show take the name as a path too.
    EXPECT_EQ(history(repo / "-A").body.at("history").size(), 2u);
    EXPECT_EQ(show(repo / "-A").body, (ordered_json{{"code", "2\n"}}));
}

// Committing a folder stages changed and new files anywhere below it, including the nested deeper/
// folder, but not out.txt beside it; --name-only lists the paths in sorted order.
TEST_F(GitApi, CommitAFolderStagesEverythingBelowIt) {
    fs::path repo = test::repo_with(folder(), {{"sub/a.txt", "1\n"}, {"out.txt", "1\n"}});
    write_file(repo / "sub/a.txt", "2\n");
    write_file(repo / "sub/new.txt", "new\n");
    write_file(repo / "sub/deeper/new.txt", "new\n");
    write_file(repo / "out.txt", "2\n");

    EXPECT_EQ(commit(repo / "sub", "folder").status, 200);
    EXPECT_EQ(git(repo, {"show", "--name-only", "--format=", "HEAD"}).standard_output,
              "sub/a.txt\nsub/deeper/new.txt\nsub/new.txt\n");
    EXPECT_EQ(test::porcelain_status(repo), " M out.txt\n");
}

// Covers each commit failure in turn. Nothing changed gives 400. An empty message gives 400 with
// git's reason. A missing path gives 404. A file outside any repository gives 500 at the staging
// step, with git's fatal message in the log. A request without message gives 422.
TEST_F(GitApi, CommitFailures) {
    fs::path repo = test::repo_with(folder() / "repo", {{"a.txt", "1\n"}});
    fs::path loose = folder() / "loose.txt";
    write_file(loose, "x");

    // Nothing to commit.
    test::JsonAnswer answer = commit(repo / "a.txt", "nothing");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body.at("detail"), NOTHING_COMMITTED.at("detail"));

    // An empty message is refused by git; what was staged stays staged.
    write_file(repo / "a.txt", "2\n");
    answer = commit(repo / "a.txt", "");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, (ordered_json{{"detail", NOTHING_COMMITTED.at("detail")},
                                         {"git_output", "Aborting commit due to empty commit message."}}));
    // "M " in the index column means a.txt was staged before git refused the commit, and nothing
    // unstaged it afterwards.
    EXPECT_EQ(test::porcelain_status(repo), "M  a.txt\n");

    answer = commit(folder() / "missing", "x");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, NOT_FOUND);

    // Outside any repository the staging fails, with git's message in the log.
    answer = commit(loose, "x");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, (ordered_json{{"detail", "Git Add に失敗しました。"}}));
    // The log accumulates over the suite, so both lines are searched for rather than compared.
    std::string log = server().error_log();
    EXPECT_NE(log.find("[ERROR] Git Add 失敗: fatal: not a git repository"), std::string::npos) << log;
    EXPECT_NE(log.find("API Error [500] on POST /api/git/commit - Detail: Git Add に失敗しました。"), std::string::npos)
        << log;

    // The message field is missing, so the request fails validation with 422 before any git runs.
    EXPECT_EQ(test::post_json(server(), "/api/git/commit", {{"filepath", repo.string()}}).status, 422);
}

// The staged query names what a commit of the target would take: "staged" lists paths already in
// the index, and "to_stage" lists the target's own changed or new paths. other.txt is changed but
// outside every target, so it never appears. Afterwards a commit of a.txt takes exactly the two
// named paths.
TEST_F(GitApi, StagedQueryNamesEveryPathTheCommitTakes) {
    fs::path repo = test::repo_with(folder() / "repo", {{"a.txt", "1\n"}, {"sub/b.txt", "1\n"}, {"other.txt", "1\n"}});
    write_file(repo / "a.txt", "2\n");
    write_file(repo / "staged-before.txt", "x\n");
    git(repo, {"add", "staged-before.txt"});
    write_file(repo / "other.txt", "2\n");  // changed, not staged, not the target
    write_file(repo / "sub/b.txt", "2\n");
    write_file(repo / "sub/新しい/c.txt", "new\n");

    auto staged = [](const fs::path& path) { return test::get_json(server(), "/api/git/staged", {{"path", path.string()}}); };
    struct Case {
        fs::path target;
        ordered_json answer;
    } cases[] = {
        {repo / "a.txt", {{"staged", {"staged-before.txt"}}, {"to_stage", {"a.txt"}}}},
        {repo / "sub", {{"staged", {"staged-before.txt"}}, {"to_stage", {"sub/b.txt", "sub/新しい/c.txt"}}}},
        // An unchanged file adds nothing of its own.
        {repo / "sub/新しい/c.txt", {{"staged", {"staged-before.txt"}}, {"to_stage", {"sub/新しい/c.txt"}}}},
    };
    for (const Case& c : cases) {
        test::JsonAnswer answer = staged(c.target);
        EXPECT_EQ(answer.status, 200) << c.target;
        EXPECT_EQ(answer.body, c.answer) << c.target;
    }
    // The query changed nothing; the commit then takes exactly the named paths.
    EXPECT_EQ(test::porcelain_status(repo), " M a.txt\n M other.txt\nA  staged-before.txt\n M sub/b.txt\n?? sub/新しい/\n");
    EXPECT_EQ(commit(repo / "a.txt", "both").status, 200);
    EXPECT_EQ(git(repo, {"show", "--name-only", "--format=", "HEAD"}).standard_output, "a.txt\nstaged-before.txt\n");
    // After the commit the index is empty and a.txt matches HEAD, so both lists are empty.
    EXPECT_EQ(staged(repo / "a.txt").body, (ordered_json{{"staged", ordered_json::array()}, {"to_stage", ordered_json::array()}}));

    fs::path loose = folder() / "loose.txt";
    write_file(loose, "x");
    test::JsonAnswer outside = staged(loose);
    EXPECT_EQ(outside.status, 400);
    EXPECT_EQ(outside.body, NOT_IN_GIT);
    test::JsonAnswer missing = staged(repo / "missing.txt");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, NOT_FOUND);
    // A name that looks like an option is a path like any other.
    write_file(repo / "--cached", "x\n");
    // The untracked file named "--cached" is reported as a path to stage and is not read as git's
    // option.
    EXPECT_EQ(staged(repo / "--cached").body.at("to_stage"), (ordered_json{"--cached"}));
}

// git_output carries git's own reason. For "nothing to commit" the text comes from git's standard
// output; for a refusing pre-commit hook it is the hook's standard error. The change stays staged
// in both cases.
TEST_F(GitApi, ARefusedCommitAnswersGitsReasonAndLogsIt) {
    fs::path repo = test::repo_with(folder(), {{"a.txt", "1\n"}});
    test::JsonAnswer answer = commit(repo / "a.txt", "nothing");
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body.at("detail"), NOTHING_COMMITTED.at("detail"));
    // Git says this on its standard output.
    EXPECT_NE(answer.body.value("git_output", "").find("nothing to commit"), std::string::npos) << answer.body.dump();

    // A hook that refuses: its own words come back.
    write_file(repo / ".git/hooks/pre-commit", "#!/bin/sh\necho 'hook says: no tabs allowed' >&2\nexit 1\n");
    // git runs a hook only when it is executable, so without owner_all the commit would succeed.
    fs::permissions(repo / ".git/hooks/pre-commit", fs::perms::owner_all);
    write_file(repo / "a.txt", "2\n");
    answer = commit(repo / "a.txt", "refused");
    EXPECT_EQ(answer.status, 400);
    // git_output holds the hook's line without its newline, while the log line below ends with
    // one.
    EXPECT_EQ(answer.body, (ordered_json{{"detail", NOTHING_COMMITTED.at("detail")}, {"git_output", "hook says: no tabs allowed"}}));
    std::string log = server().error_log();
    EXPECT_NE(log.find("[ERROR] Git Commit 失敗: hook says: no tabs allowed\n"), std::string::npos) << log;
    EXPECT_EQ(test::porcelain_status(repo), "M  a.txt\n");
}

// init creates the repository and stages every file, nested ones too, but makes no commit.
// rev-parse --verify -q HEAD exits non-zero while there is no commit yet.
TEST_F(GitApi, InitStagesEverythingWithoutACommitAndOnlyOnce) {
    fs::path dir = folder();
    write_file(dir / "a.txt", "1\n");
    write_file(dir / "sub/b.txt", "1\n");

    test::JsonAnswer answer = init(dir);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, (ordered_json{{"status", "success"},
                                         {"message", "Gitリポジトリを初期化し、すべてのファイルを管理対象に追加しました。"}}));
    EXPECT_EQ(test::porcelain_status(dir), "A  a.txt\nA  sub/b.txt\n");
    EXPECT_NE(git(dir, {"rev-parse", "--verify", "-q", "HEAD"}, true).exit_code, 0);

    // The folder, a subfolder and a file inside it are all already within the new repository. Each
    // init is refused with 400, and no nested .git appears under sub.
    for (const fs::path& again : {dir, dir / "sub", dir / "a.txt"}) {
        answer = init(again);
        EXPECT_EQ(answer.status, 400) << again;
        EXPECT_EQ(answer.body, ALREADY_A_REPOSITORY) << again;
    }
    EXPECT_FALSE(fs::exists(dir / "sub/.git"));
}

// For a file target the repository starts in the file's folder, and only that file is staged. A
// missing target gives 404.
TEST_F(GitApi, InitOnAFilePutsItsFolderUnderGit) {
    fs::path dir = folder();
    write_file(dir / "only.txt", "1\n");
    EXPECT_EQ(init(dir / "only.txt").status, 200);
    EXPECT_TRUE(fs::is_directory(dir / ".git"));
    EXPECT_EQ(test::porcelain_status(dir), "A  only.txt\n");

    test::JsonAnswer answer = init(dir / "missing");
    EXPECT_EQ(answer.status, 404);
    EXPECT_EQ(answer.body, NOT_FOUND);
}

// Two failing starts, each answered with 500 and its own detail. A ".git" file holding junk makes
// git init fail. A leftover index.lock lets git init succeed but makes the staging step fail.
TEST_F(GitApi, InitFailuresLogGitsWholeErrorOutput) {
    // A ".git" file that is no repository: the test says "not in git", init fails.
    fs::path broken = folder() / "broken";
    write_file(broken / ".git", "junk\n");
    test::JsonAnswer answer = init(broken);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, (ordered_json{{"detail", "Gitリポジトリの初期化に失敗しました。"}}));

    // A lock left in an empty ".git" folder: init succeeds, staging fails.
    fs::path locked = folder() / "locked";
    // write_file creates the ".git" folder as the lock's parent, and the lock file is empty.
    write_file(locked / ".git/index.lock", "");
    write_file(locked / "a.txt", "1\n");
    answer = init(locked);
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, (ordered_json{{"detail", "ファイルの管理対象追加(add)に失敗しました。"}}));
    // The new repository stays, so a second start is refused.
    answer = init(locked);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, ALREADY_A_REPOSITORY);

    std::string log = server().error_log();
    // Both git errors reach the log in full; the add failure is matched across its blank line up
    // to the next sentence.
    EXPECT_NE(log.find("[ERROR] Git init 失敗: fatal: invalid gitfile format"), std::string::npos) << log;
    // git's message spans several lines; all of them reach the log.
    EXPECT_NE(log.find("[ERROR] Git add . 失敗: fatal: Unable to create '" + (locked / ".git/index.lock").string() +
                       "': File exists.\n\nAnother git process"),
              std::string::npos)
        << log;
}

// A service whose PATH holds no git.
TEST_F(GitApi, BranchOfTheFolderItsFilesAndItsDetachedHead) {
    // Any path inside a repository, including .git itself and a single file, gives the checked-out
    // branch. A repository with no commit still names its branch. A detached HEAD gives the short
    // hash plus " (detached)". Paths outside any repository answer 200 with null, and a missing
    // path answers 404.
    fs::path dir = folder();
    fs::path repo = test::repo_with(dir / "repo", {{"src/a.txt", "1\n"}});
    fs::path fresh = dir / "fresh";
    test::init_repo(fresh);  // no commit yet: the branch is there all the same
    fs::path feature = test::repo_with(dir / "feature", {{"a.txt", "1\n"}});
    git(feature, {"checkout", "-q", "-b", "topic/見出し"});
    fs::path detached = test::repo_with(dir / "detached", {{"a.txt", "1\n"}});
    test::commit_files(detached, {{"a.txt", "2\n"}}, "second");
    // HEAD~1 detaches at the first commit. head_hash(detached) in the cases array runs after this
    // checkout, so it gives that commit's short hash.
    git(detached, {"checkout", "-q", "--detach", "HEAD~1"});
    write_file(dir / "plain/b.txt", "x");

    struct Case {
        fs::path path;
        ordered_json branch;
    } cases[] = {
        {repo, "main"},
        {repo / "src", "main"},
        {repo / "src/a.txt", "main"},
        {repo / ".git", "main"},
        {fresh, "main"},
        {feature, "topic/見出し"},
        {detached, head_hash(detached) + " (detached)"},
        {dir / "plain", nullptr},
        {dir / "plain/b.txt", nullptr},
    };
    for (const Case& c : cases) {
        test::JsonAnswer answer = test::get_json(server(), "/api/git/branch", {{"path", c.path.string()}});
        EXPECT_EQ(answer.status, 200) << c.path;
        EXPECT_EQ(answer.body, (ordered_json{{"branch", c.branch}})) << c.path;
    }
    // No path names the folder of every project, which is no repository.
    EXPECT_EQ(test::get_json(server(), "/api/git/branch").body, (ordered_json{{"branch", nullptr}}));
    test::JsonAnswer missing = test::get_json(server(), "/api/git/branch", {{"path", (dir / "missing").string()}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, NOT_FOUND);
    // A name that looks like an option is a path like any other.
    fs::create_directories(repo / "--work-tree=x");
    // The folder named "--work-tree=x" is looked up as a path inside repo and is not passed to git
    // as an option.
    EXPECT_EQ(test::get_json(server(), "/api/git/branch", {{"path", (repo / "--work-tree=x").string()}}).body,
              (ordered_json{{"branch", "main"}}));
}

// A service whose git knows no identity: an empty home folder, no system or
// global settings, no identity in the environment.
class GitWithoutIdentity : public test::SharedServerTest {
protected:
    // HOME and XDG_CONFIG_HOME point at an empty folder, and GIT_CONFIG_NOSYSTEM=1 skips system
    // settings, so git reads no user.name or user.email. The folder is created before the server
    // starts and deleted only after it stops, so the server never runs with its home removed.
    static void SetUpTestSuite() {
        empty_home_ = new test::TempDir;
        start_server({{"HOME", empty_home_->str()}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"XDG_CONFIG_HOME", empty_home_->str()}});
    }
    static void TearDownTestSuite() {
        stop_server();
        delete empty_home_;
    }
    static test::TempDir* empty_home_;
};

// Null until SetUpTestSuite runs.
test::TempDir* GitWithoutIdentity::empty_home_ = nullptr;

// With no identity the staging step still succeeds, but the commit fails with 400. git_output
// names the unknown identity and appears in the log exactly as answered. The staged query then
// shows a.txt still in the index with nothing left to stage.
TEST_F(GitWithoutIdentity, TheCommitIsRefusedWithGitsReasonAndTheStagedPathsStay) {
    fs::path repo = test::repo_with(folder(), {{"a.txt", "1\n"}});
    // Git would otherwise make up an address from the machine's name where it
    // can; the repository's own setting makes the missing identity certain.
    git(repo, {"config", "user.useConfigOnly", "true"});
    write_file(repo / "a.txt", "2\n");
    test::JsonAnswer answer = test::post_json(server(), "/api/git/commit", {{"filepath", (repo / "a.txt").string()}, {"message", "m"}});
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body.at("detail"), NOTHING_COMMITTED.at("detail"));
    const std::string reason = answer.body.value("git_output", "");
    EXPECT_NE(reason.find("Author identity unknown"), std::string::npos) << reason;
    std::string log = server().error_log();
    // The log line is built from the returned reason, so the log must hold exactly the text the
    // answer gave.
    EXPECT_NE(log.find("[ERROR] Git Commit 失敗: " + reason + "\n"), std::string::npos) << log;
    EXPECT_EQ(test::get_json(server(), "/api/git/staged", {{"path", (repo / "a.txt").string()}}).body,
              (ordered_json{{"staged", {"a.txt"}}, {"to_stage", ordered_json::array()}}));
}

// Uses the same isolated environment, but PATH holds only an empty folder, so every attempt to
// start git fails.
class WithoutGit : public test::SharedServerTest {
protected:
    static void SetUpTestSuite() {
        empty_bin_ = new test::TempDir;
        auto environment = test::isolated_git_environment();
        environment["PATH"] = empty_bin_->str();
        start_server(environment);
    }
    static void TearDownTestSuite() {
        stop_server();
        delete empty_bin_;
    }
    static test::TempDir* empty_bin_;
};

test::TempDir* WithoutGit::empty_bin_ = nullptr;

// The folder listing still answers 200 without git. is_git is false for a folder and for a file,
// and every item has is_modified false and an empty git_status.
TEST_F(WithoutGit, ListingAnswersWithoutMarks) {
    fs::path repo = test::repo_with(folder(), {{"a.txt", "1\n"}});
    write_file(repo / "a.txt", "2\n");
    write_file(repo / "new.txt", "x");

    test::JsonAnswer answer = test::get_json(server(), "/api/explore", {{"path", repo.string()}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.body.at("is_git").get<bool>());
    ASSERT_EQ(answer.body.at("items").size(), 2u);
    for (const auto& item : answer.body.at("items")) {
        EXPECT_FALSE(item.at("is_modified").get<bool>());
        EXPECT_EQ(item.at("git_status"), "");
    }
    EXPECT_EQ(test::get_json(server(), "/api/explore", {{"path", (repo / "a.txt").string()}}).body.at("is_git"), false);
}

// Each endpoint answers 500 in its own way. commit and init pass the start failure up as a general
// server error with a "Server Error on POST" log line. history, show, staged and branch answer
// with their own detail and their own log line.
TEST_F(WithoutGit, EachEndpointAnswersItsOwn500) {
    fs::path repo = test::repo_with(folder(), {{"a.txt", "1\n"}});
    const fs::path file = repo / "a.txt";
    struct Case {
        std::string path;
        test::JsonAnswer answer;
        std::string detail_start;
        std::string log_line;
    } cases[] = {
        {"/api/git/commit",
         test::post_json(server(), "/api/git/commit", {{"filepath", file.string()}, {"message", "m"}}),
         "サーバー内部エラー: cannot start 'git'", "Server Error on POST /api/git/commit\n"},
        {"/api/git/init", test::post_json(server(), "/api/git/init", {{"folderpath", folder().string()}}),
         "サーバー内部エラー: cannot start 'git'", "Server Error on POST /api/git/init\n"},
        {"/api/git/history", test::get_json(server(), "/api/git/history", {{"filepath", file.string()}}),
         "Git履歴一覧の取得に失敗しました。", "[ERROR] Git履歴取得失敗: cannot start 'git'"},
        {"/api/git-show", test::get_json(server(), "/api/git-show", {{"filepath", file.string()}}),
         "Git履歴取得に失敗しました。", "[ERROR] Git Show Error: cannot start 'git'"},
        {"/api/git/staged", test::get_json(server(), "/api/git/staged", {{"path", repo.string()}}),
         "ステージ状況の取得に失敗しました。", "[ERROR] Gitステージ確認失敗: cannot start 'git'"},
        {"/api/git/branch", test::get_json(server(), "/api/git/branch", {{"path", repo.string()}}),
         "Gitブランチの取得に失敗しました。", "[ERROR] Gitブランチ取得失敗: cannot start 'git'"},
    };
    // All six requests were sent while the cases array was built, so a single read of the log
    // covers them all.
    std::string log = server().error_log();
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.status, 500) << c.path;
        std::string detail = c.answer.body.value("detail", "");
        EXPECT_TRUE(detail.starts_with(c.detail_start)) << c.path << ": " << detail;
        EXPECT_NE(log.find(c.log_line), std::string::npos) << c.path << "\n" << log;
    }
}

}  // namespace
}  // namespace orindel
