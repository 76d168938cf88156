/*
 * Unit tests for the git runner and the helpers beside it. A recording launcher captures the
 * command line, working folder, environment and time limit that run_git hands to the process
 * layer, and it returns chosen outputs so the decoding can be checked without running git. Real
 * git covers a folder outside any repository and a missing working folder. parse_history is
 * checked on raw log text and path_in_repository on both kinds of system.
 */
#include <gtest/gtest.h>

#include "app/platform/process.h"
#include "app/services/git/file_history.h"
#include "app/services/git/runner.h"
#include "support/git_repo.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

using test::TempDir;

using Recording = test::RecordingLauncher;

// The four -c settings come first in this exact order, ahead of the caller's "init". No
// environment and no time limit are passed on, and the launch goes to the recording, so no git
// runs.
TEST(RunGit, FixedSettingsComeBeforeTheCallersArguments) {
    Recording recording;
    ScopedProcessLauncher scope(recording);
    run_git({"init"}, "/some/folder");
    EXPECT_EQ(recording.seen.argv,
              (std::vector<std::string>{"git", "-c", "safe.directory=*", "-c", "core.quotepath=false", "-c",
                                        "core.filemode=false", "-c", "core.autocrlf=true", "init"}));
    EXPECT_EQ(recording.seen.working_dir, "/some/folder");
    EXPECT_TRUE(recording.seen.environment.empty());
    EXPECT_FALSE(recording.seen.time_limit.has_value());
}

// Both streams are decoded alike. CRLF and a lone CR become LF, and each invalid byte becomes
// U+FFFD (EF BF BD). In "\xc3(" the byte \xc3 starts a two-byte sequence that "(" cannot continue,
// so only \xc3 is replaced. The exit code passes through unchanged.
TEST(RunGit, OutputsAreDecodedWithReplacementAndLineFeeds) {
    Recording recording;
    recording.answer = {.exit_code = 3, .standard_output = "a\r\nb\rc\xff\n", .error_output = "\xc3(\r\n"};
    ScopedProcessLauncher scope(recording);
    GitRunResult result = run_git({"log"}, "/r");
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_output, "a\nb\nc\xEF\xBF\xBD\n");
    EXPECT_EQ(result.error_output, "\xEF\xBF\xBD(\n");
}

// Outside a repository git exits non-zero with "not a git repository", and prints_true is false. A
// missing working folder throws ProcessStartError instead of returning a result.
TEST(RunGit, RealGitOutsideARepositoryAndInAMissingFolder) {
    TempDir dir;
    GitRunResult outside = run_git({"rev-parse", "--is-inside-work-tree"}, dir.str());
    EXPECT_NE(outside.exit_code, 0);
    EXPECT_NE(outside.error_output.find("not a git repository"), std::string::npos) << outside.error_output;
    EXPECT_FALSE(prints_true(outside));

    EXPECT_THROW(run_git({"status"}, (dir / "missing").string()), ProcessStartError);

    test::init_repo(dir / "repo");
    EXPECT_TRUE(prints_true(run_git({"rev-parse", "--is-inside-work-tree"}, (dir / "repo").string())));
}

// parse_history trims the output, splits it into lines and keeps only lines with three "<SEP>"
// fields. "abc<SEP>d" has two fields and is dropped, and so is a blank line. The subject is cut at
// a further "<SEP>" or at U+2028, and an empty subject stays empty.
TEST(HistoryOutput, SplitIntoEntries) {
    struct Case {
        std::string name;
        std::string output;
        std::vector<std::vector<std::string>> entries;
    } cases[] = {
        {"blank", " \n\t", {}},
        {"two commits", "abc<SEP>2024-01-02<SEP>second\ndef<SEP>2024-01-01<SEP>first",
         {{"abc", "2024-01-02", "second"}, {"def", "2024-01-01", "first"}}},
        {"a subject with <SEP> is cut there", "abc<SEP>2024-01-02<SEP>keep <SEP>gone",
         {{"abc", "2024-01-02", "keep "}}},
        {"a subject with U+2028 is cut there", "abc<SEP>d<SEP>before\xE2\x80\xA8" "after<SEP>x",
         {{"abc", "d", "before"}}},
        {"an empty subject", "abc<SEP>d<SEP>", {{"abc", "d", ""}}},
        {"short lines are skipped", "abc<SEP>d\n\nx<SEP>y<SEP>z", {{"x", "y", "z"}}},
        {"white space round the output is trimmed", "\n  abc<SEP>d<SEP>s  \n", {{"abc", "d", "s"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> got;
        for (const CommitEntry& entry : parse_history(c.output)) got.push_back({entry.hash, entry.date, entry.message});
        EXPECT_EQ(got, c.entries) << c.name;
    }
}

// The result is the file's path relative to the top, with forward slashes and ".." steps when the
// file lies outside it. An equal path or a relative top gives nullopt. On Windows letter case and
// slash style are ignored and a different drive gives nullopt; elsewhere case counts, so "/r/a"
// under "/R" gives "../r/a".
TEST(PathInRepository, PerSystem) {
    constexpr SystemName W = SystemName::Windows, P = SystemName::Other;
    struct Case {
        SystemName system;
        std::string file;
        std::string top;
        std::optional<std::string> relative;
    } cases[] = {
        {P, "/r/a.txt", "/r", "a.txt"},
        {P, "/r/src/-x.c", "/r/", "src/-x.c"},
        {P, "/etc/x", "/", "etc/x"},
        {P, "/r/a", "/R", "../r/a"},  // letter case counts
        {P, "/other/a", "/r/sub", "../../other/a"},
        {P, "/r", "/r", std::nullopt},
        {P, "/r/a", "relative", std::nullopt},
        {W, "C:\\Work\\Repo\\src\\a.txt", "C:/work/repo", "src/a.txt"},
        {W, "c:\\WORK\\a.txt", "C:/Work", "a.txt"},
        {W, "D:\\work\\a.txt", "C:/work", std::nullopt},
        {W, "C:\\a\\b.txt", "C:/r", "../a/b.txt"},
        {W, "\\\\server\\share\\r\\x.txt", "//server/share/r", "x.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_in_repository(c.system, c.file, c.top), c.relative) << c.file << " in " << c.top;
}

}  // namespace
}  // namespace orindel
