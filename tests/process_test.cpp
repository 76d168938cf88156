// The process layer on every system: its plain rules (messages, search
// candidates, the environment, the Windows command line), and real children,
// the process probe (helpers/process_probe.cpp) built beside the tests.
// process_posix_test.cpp and process_windows_test.cpp hold what only one
// system can show.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/platform/process.h"
#include "app/platform/process_environment.h"
#include "app/platform/text.h"
#include "app/platform/windows_start.h"
#include "support/recording_launcher.h"
#include "support/temp_dir.h"
#include "support/test_programs.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;
using Words = std::vector<std::string>;

ProcessResult run(std::vector<std::string> argv, std::string working_dir = {}) {
    return run_process({.argv = std::move(argv), .working_dir = std::move(working_dir)});
}

// The probe doing `steps`.
Words probe(Words steps) {
    steps.insert(steps.begin(), test::process_probe_path());
    return steps;
}

// An output with the line ends a Windows child may add turned back into "\n".
std::string lines(const std::string& output) { return text::normalize_line_ends(output); }

// Waits (bounded) until `path` exists; the probe writes it whole.
std::string wait_for_file(const fs::path& path) {
    for (int i = 0; i < 800 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return read_file(path);
}

// ---- real children -----------------------------------------------------------

TEST(ProcessRun, ExitCodeBothOutputsApartAndArgumentsUnchanged) {
    struct Case {
        Words steps;
        int exit_code;
        std::string out;
        std::string err;
    } cases[] = {
        {{"out", "out", "err", "err", "exit", "3"}, 3, "out", "err"},
        {{}, 0, "", ""},
        {{"out", "a\nb\n", "exit", "255"}, 255, "a\nb\n", ""},
        // No shell is involved, and every argument arrives as it was given.
        {{"args", "a b", "say \"hi\"", "100%", "%PATH%", "&", "a|b", "$(x)", "*", "", "trailing\\", "-n", "日本 語"},
         0,
         "[a b]\n[say \"hi\"]\n[100%]\n[%PATH%]\n[&]\n[a|b]\n[$(x)]\n[*]\n[]\n[trailing\\]\n[-n]\n[日本 語]\n",
         ""},
    };
    for (const Case& c : cases) {
        ProcessResult result = run(probe(c.steps));
        EXPECT_EQ(result.exit_code, c.exit_code) << c.out;
        EXPECT_EQ(lines(result.standard_output), c.out);
        EXPECT_EQ(lines(result.error_output), c.err) << c.out;
        EXPECT_FALSE(result.timed_out);
    }
}

TEST(ProcessRun, LargeOutputsOnBothStreamsDoNotStallTheChild) {
    // Error output first: a reader that waited for the end of standard output
    // before reading the other pipe would never see the child finish.
    ProcessResult result = run(probe({"err-bytes", "3000000", "out-bytes", "2000000", "err-bytes", "1000000"}));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output.size(), 2000000u);
    EXPECT_EQ(result.error_output.size(), 4000000u);
}

TEST(ProcessRun, WorkingFolderAndEnvironmentAdditions) {
    TempDir dir;
    fs::create_directory(dir / "my folder");
    ProcessSpec spec{.argv = probe({"cwd", "env", "ORINDEL_ADDED", "env", "PATH"}),
                     .working_dir = (dir / "my folder").string(),
                     .environment = {{"ORINDEL_ADDED", "x y"}, {"PATH", "replaced"}}};
    ProcessResult result = run_process(spec);
    std::string out = lines(result.standard_output);
    std::string folder = out.substr(0, out.find('\n'));
    EXPECT_TRUE(fs::equivalent(folder, dir / "my folder")) << out;
    EXPECT_EQ(out.substr(folder.size()), "\nx y\nreplaced\n");
}

TEST(ProcessRun, ProgramIsFoundOnThePathOfTheChildsEnvironment) {
    const fs::path probe_path = test::process_probe_path();
    ProcessSpec spec{.argv = {"process_probe", "out", "found"},
                     .environment = {{"PATH", probe_path.parent_path().string()}}};
    EXPECT_EQ(run_process(spec).standard_output, "found");
    EXPECT_TRUE(program_on_search_path(probe_path.string()));
    EXPECT_FALSE(program_on_search_path("orindel-no-such-program"));
}

TEST(ProcessRun, AFailedStartIsAFailureNotAnExitCode) {
    TempDir dir;
    write_file(dir / "file.txt", "");
    const std::string probe_path = test::process_probe_path();
    struct Case {
        ProcessSpec spec;
        int error_number;
        std::string in_message;
    } cases[] = {
        {{.argv = {"orindel-no-such-program"}}, ENOENT, "'orindel-no-such-program'"},
        {{.argv = {(dir / "missing").string()}}, ENOENT, "missing"},
        {{.argv = {probe_path}, .working_dir = (dir / "missing").string()}, ENOENT, "missing"},
        {{.argv = {probe_path}, .working_dir = (dir / "file.txt").string()}, ENOTDIR, "file.txt"},
        {{.argv = {"process_probe"}, .environment = {{"PATH", (dir / "empty").string()}}}, ENOENT, "'process_probe'"},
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
                EXPECT_NE(std::string(failure.what()).find("cannot start"), std::string::npos) << failure.what();
            }
        }
    }
}

TEST(ProcessRun, TimeLimitEndsTheChild) {
    ProcessSpec spec{.argv = probe({"sleep-ms", "300000"}), .time_limit = std::chrono::milliseconds(1000)};
    ProcessResult result = run_process(spec);
    EXPECT_TRUE(result.timed_out);
    EXPECT_NE(result.exit_code, 0);

    spec.argv = probe({"out", "quick"});
    result = run_process(spec);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "quick");
}

TEST(ProcessStart, ReturnsAndTheProgramRunsOnInItsWorkingFolder) {
    TempDir dir;
    start_process({.argv = probe({"sleep-ms", "200", "write-file", "out", "done"}), .working_dir = dir.str()});
    EXPECT_EQ(wait_for_file(dir / "out"), "done");
}

TEST(ProcessStart, AWatchedProgramThatFailsAtOnceFailsTheStart) {
    TempDir dir;
    // The watch ends as soon as the program does; it is long only so that a
    // slow start on a busy machine still ends within it.
    const auto watch = std::chrono::milliseconds(30000);
    try {
        start_process({.argv = probe({"err", "\n  \n", "err", "no display here\nmore\n", "exit", "3"}),
                       .early_exit_watch = watch});
        ADD_FAILURE() << "the start did not fail";
    } catch (const ProgramEndedAtOnce& failure) {
        EXPECT_STREQ(failure.what(), "no display here");
        EXPECT_EQ(failure.exit_code(), 3);
    }
    try {
        start_process({.argv = probe({"exit", "4"}), .early_exit_watch = watch});
        ADD_FAILURE() << "the start did not fail";
    } catch (const ProgramEndedAtOnce& failure) {
        EXPECT_NE(std::string(failure.what()).find("ended with exit code 4"), std::string::npos) << failure.what();
    }
    // Ending well, or running on past the watch, is a start.
    EXPECT_NO_THROW(start_process({.argv = probe({"err", "fine\n"}), .early_exit_watch = watch}));
    EXPECT_NO_THROW(start_process({.argv = probe({"sleep-ms", "1000", "err", "late\n", "write-file", "out", "done"}),
                                   .working_dir = dir.str(),
                                   .early_exit_watch = std::chrono::milliseconds(50)}));
    EXPECT_EQ(wait_for_file(dir / "out"), "done");
    // A program that cannot start at all still fails as before.
    EXPECT_THROW(start_process({.argv = {"orindel-no-such-program"}, .early_exit_watch = std::chrono::milliseconds(50)}),
                 ProcessStartError);
}

// ---- plain rules ---------------------------------------------------------------

TEST(EarlyExitMessage, FirstLineThatIsNotBlankOrTheExitCode) {
    struct Case {
        std::string error_output;
        int exit_code;
        std::string message;
    } cases[] = {
        {"first\nsecond\n", 1, "first"},
        {"\r\n   \n\tError: no display\r\nmore", 1, "Error: no display"},
        {"", 4, "'prog' ended with exit code 4"},
        {" \n\n", 2, "'prog' ended with exit code 2"},
        {"", -9, "'prog' ended with exit code -9"},
        {"bad \xff byte", 1, "bad \uFFFD byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(early_exit_message("prog", c.exit_code, c.error_output), c.message) << c.error_output;
}

TEST(SearchPathCandidates, PerSystem) {
    using Words = std::vector<std::string>;
    struct Case {
        SystemName system;
        std::string name;
        std::string search_path;
        std::string extensions;
        Words candidates;
    } cases[] = {
        {SystemName::Other, "code", "/usr/bin:/opt/x/bin", "", {"/usr/bin/code", "/opt/x/bin/code"}},
        // An empty entry, at either end or inside, is the working folder.
        {SystemName::Other, "code", ":/usr/bin:", "", {"./code", "/usr/bin/code", "./code"}},
        {SystemName::Darwin, "code", "", "", {"./code"}},
        {SystemName::Other, "./code", "/usr/bin", "", {"./code"}},
        {SystemName::Other, "", "/usr/bin", "", {}},
        {SystemName::Windows, "code", "C:\\VS Code\\bin;;D:\\tools\\", ".COM;.EXE;.BAT;.CMD",
         {"C:\\VS Code\\bin\\code.COM", "C:\\VS Code\\bin\\code.EXE", "C:\\VS Code\\bin\\code.BAT",
          "C:\\VS Code\\bin\\code.CMD", "D:\\tools\\code.COM", "D:\\tools\\code.EXE", "D:\\tools\\code.BAT",
          "D:\\tools\\code.CMD"}},
        // A name that already has a listed extension is tried as it is first.
        {SystemName::Windows, "code.cmd", "C:\\bin", ".EXE;.CMD", {"C:\\bin\\code.cmd", "C:\\bin\\code.cmd.EXE", "C:\\bin\\code.cmd.CMD"}},
        {SystemName::Windows, "C:\\x\\code.cmd", "C:\\bin", ".CMD", {"C:\\x\\code.cmd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search_path_candidates(c.system, c.name, c.search_path, c.extensions), c.candidates) << c.name << " on " << c.search_path;
}


TEST(MergedEnvironment, PerSystem) {
    struct Case {
        SystemName system;
        Words own;
        std::map<std::string, std::string> additions;
        Words merged;
    } cases[] = {
        // Windows: names without regard to case, sorted by their capitals
        // ("_" after the letters), the per-drive folders ("=C:") kept.
        {SystemName::Windows,
         {"Path=C:\\bin", "windir=C:\\windows", "=C:=C:\\work", "A_B=1", "AB=2"},
         {{"PATH", "D:\\tools"}, {"orindel_x", "y=z"}},
         {"=C:=C:\\work", "AB=2", "A_B=1", "orindel_x=y=z", "PATH=D:\\tools", "windir=C:\\windows"}},
        {SystemName::Windows, {}, {{"b", ""}, {"A", "1"}}, {"A=1", "b="}},
        // Elsewhere: exact names, own order kept, additions after it.
        {SystemName::Other,
         {"Path=x", "PATH=/bin", "HOME=/root"},
         {{"PATH", "/opt/bin"}, {"ADDED", "a=b"}},
         {"Path=x", "HOME=/root", "ADDED=a=b", "PATH=/opt/bin"}},
    };
    for (const Case& c : cases) EXPECT_EQ(merged_environment(c.system, c.own, c.additions), c.merged);
}

TEST(EnvironmentValue, PerSystem) {
    const Words entries = {"=C:=C:\\work", "Path=C:\\bin", "EMPTY="};
    EXPECT_EQ(environment_value(SystemName::Windows, entries, "PATH"), "C:\\bin");
    EXPECT_EQ(environment_value(SystemName::Other, entries, "PATH"), std::nullopt);
    EXPECT_EQ(environment_value(SystemName::Other, entries, "Path"), "C:\\bin");
    EXPECT_EQ(environment_value(SystemName::Windows, entries, "=C:"), "C:\\work");
    EXPECT_EQ(environment_value(SystemName::Windows, entries, "EMPTY"), "");
    EXPECT_EQ(environment_value(SystemName::Windows, entries, "MISSING"), std::nullopt);
}

TEST(WindowsStart, ProgramAndCommandLineForEachKindOfProgram) {
    const std::string cmd = "C:\\windows\\system32\\cmd.exe";
    struct Case {
        ProcessSpec spec;
        std::string program;
        WindowsStart start;
    } cases[] = {
        // The C runtime's quoting; no shell reads it.
        {{.argv = {"git", "log", "a b", "100%&"}}, "C:\\Git\\cmd\\git.exe",
         {"C:\\Git\\cmd\\git.exe", "git log \"a b\" 100%&"}},
        // The caller's command line, exactly.
        {{.argv = {"cmd.exe"}, .windows_command_line = "cmd.exe /c code \"C:\\a b\""}, cmd,
         {cmd, "cmd.exe /c code \"C:\\a b\""}},
        // A batch file is run by cmd.exe with every word quoted for it.
        {{.argv = {"code", "C:\\a b\\x.py", "100%", "a&b"}}, "C:\\VS Code\\bin\\code.CMD",
         {cmd, "cmd.exe /d /v:off /s /c \"\"C:\\VS Code\\bin\\code.CMD\" \"C:\\a b\\x.py\" \"100\"^%\"\" \"a&b\"\""}},
        {{.argv = {"C:\\x\\run.bat"}}, "C:\\x\\run.bat", {cmd, "cmd.exe /d /v:off /s /c \"\"C:\\x\\run.bat\"\""}},
    };
    for (const Case& c : cases) {
        WindowsStart start = windows_start_for(c.spec, c.program, cmd);
        EXPECT_EQ(start.application, c.start.application) << c.program;
        EXPECT_EQ(start.command_line, c.start.command_line) << c.program;
    }
    const ProcessSpec refused[] = {
        {.argv = {"git", std::string("a\0b", 3)}},
        {.argv = {"cmd.exe"}, .windows_command_line = std::string("cmd.exe /c a\0b", 14)},
        {.argv = {"code", "say \"hi\""}},
        {.argv = {"code", "two\nlines"}},
    };
    for (const ProcessSpec& spec : refused) {
        try {
            windows_start_for(spec, spec.argv[0] == "code" ? "C:\\bin\\code.cmd" : "C:\\bin\\x.exe", cmd);
            ADD_FAILURE() << "accepted: " << spec.argv.back();
        } catch (const ProcessStartError& failure) {
            EXPECT_EQ(failure.error_number(), EINVAL);
            EXPECT_EQ(std::string(failure.what()).rfind("cannot start '" + spec.argv[0] + "': ", 0), 0u) << failure.what();
        }
    }
}

TEST(WindowsStart, ARelativeProgramIsTakenFromTheWorkingFolder) {
    EXPECT_EQ(program_path_in("C:\\work", "bin\\x.exe"), "C:\\work\\bin\\x.exe");
    EXPECT_EQ(program_path_in("C:\\work", "..\\x.exe"), "C:\\x.exe");
    EXPECT_EQ(program_path_in("C:\\work", "D:\\x.exe"), "D:\\x.exe");
    EXPECT_EQ(program_path_in("", "bin\\x.exe"), "bin\\x.exe");
    EXPECT_TRUE(is_batch_file("C:\\x\\A.Bat"));
    EXPECT_FALSE(is_batch_file("C:\\x\\a.bat.exe"));
}

TEST(ProcessLauncher, CanBeReplaced) {
    test::RecordingLauncher recording;
    recording.answer = {.exit_code = 7};
    {
        ScopedProcessLauncher scope(recording);
        EXPECT_EQ(run({"orindel-not-started", "x"}).exit_code, 7);
        EXPECT_EQ(recording.seen.argv, (std::vector<std::string>{"orindel-not-started", "x"}));
    }
    EXPECT_EQ(&process_launcher(), &system_process_launcher());
}

TEST(ShellArgv, PerSystem) {
    EXPECT_EQ(shell_argv(SystemName::Windows, "code \"a b\""),
              (std::vector<std::string>{"cmd.exe", "/c", "code \"a b\""}));
    EXPECT_EQ(shell_argv(SystemName::Darwin, "code 'a b'"),
              (std::vector<std::string>{"/bin/sh", "-c", "code 'a b'"}));
    EXPECT_EQ(shell_argv(SystemName::Other, "x"), (std::vector<std::string>{"/bin/sh", "-c", "x"}));
}


}  // namespace
}  // namespace orindel
