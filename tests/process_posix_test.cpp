// The POSIX launcher with the system's own programs (/bin/sh, /proc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "app/platform/process.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

ProcessResult run(std::vector<std::string> argv, std::string working_dir = {}) {
    return run_process({.argv = std::move(argv), .working_dir = std::move(working_dir)});
}

// Waits (bounded) until `path` holds text; the started program writes it.
std::string wait_for_file(const fs::path& path) {
    for (int i = 0; i < 200; ++i) {
        std::string content = read_file(path);
        if (!content.empty() && content.back() == '\n') return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return read_file(path);
}

TEST(PosixProcessRun, ArgumentsReachTheProgramUnchangedWithoutAShell) {
    std::vector<std::string> words = {"a b", "$(touch x)", ";", "&&", "\"q\"", "'s'", "*", "", "-n", "日本"};
    std::vector<std::string> argv = {"printf", "[%s]\\n"};
    argv.insert(argv.end(), words.begin(), words.end());
    TempDir dir;
    ProcessResult result = run(argv, dir.str());
    std::string expected;
    for (const std::string& word : words) expected += "[" + word + "]\n";
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, expected);
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(PosixProcessRun, ExitCodeAndBothOutputsApart) {
    struct Case {
        std::string script;
        int exit_code;
        std::string out;
        std::string err;
    } cases[] = {
        {"printf out; printf err >&2; exit 3", 3, "out", "err"},
        {"exit 0", 0, "", ""},
        {"printf 'a\\r\\nb\\0c'", 0, std::string("a\r\nb\0c", 6), ""},  // bytes as written
        {"kill -TERM $$", -15, "", ""},                                 // ended by a signal
        {"cat; echo done", 0, "done\n", ""},                            // input is empty, not the service's
    };
    for (const Case& c : cases) {
        ProcessResult result = run({"/bin/sh", "-c", c.script});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.script;
        EXPECT_EQ(result.standard_output, c.out) << c.script;
        EXPECT_EQ(result.error_output, c.err) << c.script;
        EXPECT_FALSE(result.timed_out);
    }
}

TEST(PosixProcessRun, LargeOutputsOnBothStreamsDoNotStallTheChild) {
    // Error output first: a reader that waited for the end of standard output
    // before reading the other pipe would never see the child finish.
    ProcessResult result =
        run({"/bin/sh", "-c", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; head -c 1000000 /dev/zero >&2"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output.size(), 2000000u);
    EXPECT_EQ(result.error_output.size(), 4000000u);
}

TEST(PosixProcessRun, WorkingFolderAndEnvironmentAdditions) {
    TempDir dir;
    fs::create_directory(dir / "my folder");
    ProcessSpec spec{.argv = {"/bin/sh", "-c", "pwd; printf '%s|%s\\n' \"$ORINDEL_ADDED\" \"$HOME\""},
                     .working_dir = (dir / "my folder").string(),
                     .environment = {{"ORINDEL_ADDED", "x y"}}};
    ProcessResult result = run_process(spec);
    const char* home = std::getenv("HOME");
    EXPECT_EQ(result.standard_output,
              (dir / "my folder").string() + "\nx y|" + std::string(home ? home : "") + "\n");

    spec.environment = {{"HOME", "/replaced"}};
    spec.argv = {"/bin/sh", "-c", "printf %s \"$HOME\""};
    EXPECT_EQ(run_process(spec).standard_output, "/replaced");
}

TEST(PosixProcessRun, ProgramIsFoundOnThePathOfTheChildsEnvironment) {
    TempDir dir;
    write_file(dir / "bin/orindel-probe", "#!/bin/sh\necho found \"$@\"\n");
    write_file(dir / "bin/not-executable", "#!/bin/sh\necho never\n");
    fs::permissions(dir / "bin/orindel-probe", fs::perms::owner_all);
    ProcessSpec spec{.argv = {"orindel-probe", "x"}, .environment = {{"PATH", (dir / "bin").string()}}};
    EXPECT_EQ(run_process(spec).standard_output, "found x\n");

    spec.argv = {"not-executable"};
    try {
        run_process(spec);
        ADD_FAILURE() << "a file without execute permission started";
    } catch (const ProcessStartError& failure) {
        EXPECT_EQ(failure.error_number(), EACCES);
    }
}

TEST(PosixProcessRun, AFailedStartIsAFailureNotAnExitCode) {
    TempDir dir;
    write_file(dir / "file.txt", "");
    struct Case {
        ProcessSpec spec;
        int error_number;
        std::string in_message;
    } cases[] = {
        {{.argv = {"orindel-no-such-program"}}, ENOENT, "'orindel-no-such-program'"},
        {{.argv = {(dir / "missing").string()}}, ENOENT, "missing"},
        {{.argv = {"true"}, .working_dir = (dir / "missing").string()}, ENOENT, "missing"},
        {{.argv = {"true"}, .working_dir = (dir / "file.txt").string()}, ENOTDIR, "file.txt"},
        {{.argv = {"true"}, .environment = {{"PATH", (dir / "empty").string()}}}, ENOENT, "'true'"},
        {{.argv = {}}, ENOENT, ""},
    };
    for (Case& c : cases) {
        for (bool forget : {false, true}) {
            try {
                forget ? start_process(c.spec) : (void)run_process(c.spec);
                ADD_FAILURE() << "started: " << c.in_message;
            } catch (const ProcessStartError& failure) {
                EXPECT_EQ(failure.error_number(), c.error_number) << failure.what();
                EXPECT_NE(std::string(failure.what()).find(c.in_message), std::string::npos) << failure.what();
            }
        }
    }
}

TEST(PosixProcessRun, TimeLimitKillsTheChildAndWhatItStarted) {
    TempDir dir;
    // The grandchild writes its pid, then both would sleep far past the limit.
    ProcessSpec spec{.argv = {"/bin/sh", "-c", "sleep 300 & echo $! > grandchild; echo started; wait"},
                     .working_dir = dir.str(),
                     .time_limit = std::chrono::milliseconds(300)};
    ProcessResult result = run_process(spec);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_code, -SIGKILL);
    EXPECT_EQ(result.standard_output, "started\n");
    pid_t grandchild = std::stoi(read_file(dir / "grandchild"));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        std::string stat = read_file("/proc/" + std::to_string(grandchild) + "/stat");
        gone = stat.empty() || stat.find(") Z") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(gone) << "the grandchild survived the time limit";

    spec.argv = {"/bin/sh", "-c", "echo quick"};
    result = run_process(spec);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.standard_output, "quick\n");
}

TEST(PosixProcessRun, ChildInheritsOnlyTheStandardDescriptors) {
    // A descriptor without close-on-exec, like the service's sockets.
    int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    ProcessResult result = run({"/bin/sh", "-c", "ls /proc/$$/fd"});
    EXPECT_EQ(result.standard_output, "0\n1\n2\n");

    // The started program sleeps; its descriptors are read from outside.
    TempDir dir;
    start_process({.argv = {"/bin/sh", "-c", "echo $$ > pid.tmp && mv pid.tmp pid && exec sleep 30"},
                   .working_dir = dir.str()});
    pid_t started = std::stoi(wait_for_file(dir / "pid"));
    std::vector<std::string> fds;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(started) + "/fd"))
        fds.push_back(entry.path().filename().string());
    std::sort(fds.begin(), fds.end());
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
    ::kill(started, SIGKILL);
    ::close(leaked);
}

TEST(PosixProcessStart, ReturnsAtOnceAndLeavesNoZombie) {
    TempDir dir;
    start_process({.argv = {"/bin/sh", "-c", "echo \"$PPID $ORINDEL_ADDED\" > out.tmp; mv out.tmp out; sleep 1"},
                   .working_dir = dir.str(),
                   .environment = {{"ORINDEL_ADDED", "yes"}}});
    std::string line = wait_for_file(dir / "out");
    ASSERT_FALSE(line.empty());
    EXPECT_NE(std::stoi(line), ::getpid()) << "the program is our own child";
    EXPECT_NE(line.find(" yes\n"), std::string::npos) << line;
    // Neither the intermediate process nor the program is left for us to reap.
    int status = 0;
    EXPECT_LE(::waitpid(-1, &status, WNOHANG), 0);
}

TEST(PosixProcessStart, AWatchedProgramThatFailsAtOnceFailsTheStart) {
    TempDir dir;
    const ProcessSpec failing{.argv = {"/bin/sh", "-c", "printf '\\n  \\n' >&2; echo 'no display here' >&2; exit 3"},
                              .early_exit_watch = std::chrono::milliseconds(2000)};
    try {
        start_process(failing);
        ADD_FAILURE() << "the start did not fail";
    } catch (const ProgramEndedAtOnce& failure) {
        EXPECT_STREQ(failure.what(), "no display here");
        EXPECT_EQ(failure.exit_code(), 3);
    }
    // Ending well, or running on past the watch, is a start; nothing is left
    // for us to reap, also from the relay of a program that runs on.
    EXPECT_NO_THROW(start_process({.argv = {"/bin/sh", "-c", "echo fine >&2"}, .early_exit_watch = std::chrono::milliseconds(2000)}));
    EXPECT_NO_THROW(start_process({.argv = {"/bin/sh", "-c", "sleep 1; echo late >&2; echo done > out.tmp; mv out.tmp out"},
                                   .working_dir = dir.str(),
                                   .early_exit_watch = std::chrono::milliseconds(50)}));
    EXPECT_EQ(wait_for_file(dir / "out"), "done\n");
    int status = 0;
    EXPECT_LE(::waitpid(-1, &status, WNOHANG), 0);
    // A program that cannot start at all still fails as before.
    EXPECT_THROW(start_process({.argv = {"orindel-no-such-program"}, .early_exit_watch = std::chrono::milliseconds(50)}),
                 ProcessStartError);
}

TEST(PosixSearchPath, ProgramsOnTheServicesPath) {
    EXPECT_TRUE(program_on_search_path("sh"));
    EXPECT_FALSE(program_on_search_path("orindel-no-such-program"));
    EXPECT_TRUE(program_on_search_path("/bin/sh"));
    TempDir dir;
    write_file(dir / "not-a-program", "x");  // there, but not executable
    EXPECT_FALSE(program_on_search_path((dir / "not-a-program").string()));
}

TEST(PosixProcessRun, SignalsTheServiceIgnoresAreAtTheirDefaultInTheChild) {
    auto previous_pipe = std::signal(SIGPIPE, SIG_IGN);
    auto previous_size = std::signal(SIGXFSZ, SIG_IGN);
    ProcessResult result = run({"/bin/sh", "-c", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status"});
    std::signal(SIGPIPE, previous_pipe);
    std::signal(SIGXFSZ, previous_size);
    unsigned long long ignored = std::stoull(result.standard_output, nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
    EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u);
}

}  // namespace
}  // namespace orindel
