// The Windows launcher with the system's own programs (cmd.exe, batch files,
// the shell's default action) and the process probe. Output of a child may
// come with CR LF line ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/platform/process.h"
#include "app/platform/shell_quote.h"
#include "app/platform/text.h"
#include "app/platform/utf16.h"
#include "support/temp_dir.h"
#include "support/test_programs.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

std::string lines(const std::string& output) { return text::normalize_line_ends(output); }

// The line that has cmd.exe run `words`, each quoted for it.
std::string cmd_line_running(const std::vector<std::string>& words) {
    return "cmd.exe /d /s /c \"" + cmd_command_line(words) + "\"";
}

// Waits (bounded) until `path` holds a whole line; a batch file writes it.
std::string wait_for_line(const fs::path& path) {
    std::string content;
    for (int i = 0; i < 800; ++i) {
        content = read_file(path);
        if (!content.empty() && content.back() == '\n') break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return content;
}

// Whether the process `pid` has ended, waiting for it a bounded while.
bool process_ends(DWORD pid) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;  // gone, its id no longer known
    DWORD waited = ::WaitForSingleObject(process, 20000);
    ::CloseHandle(process);
    return waited == WAIT_OBJECT_0;
}

TEST(WindowsProcessRun, CmdExeRunsTheCommandLineAsWritten) {
    ProcessResult result = run_process({.argv = {"cmd.exe"}, .windows_command_line = "cmd.exe /c echo one& echo two"});
    EXPECT_EQ(lines(result.standard_output), "one\ntwo\n");
    EXPECT_EQ(result.exit_code, 0);

    result = run_process({.argv = {"cmd.exe"}, .windows_command_line = "cmd.exe /c exit 7"});
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_FALSE(result.timed_out);

    // The same line from argv, found on PATH through PATHEXT ("cmd").
    result = run_process({.argv = shell_argv(SystemName::Windows, "echo from argv")});
    EXPECT_EQ(lines(result.standard_output), "from argv\n");
}

TEST(WindowsProcessRun, ABatchFileGetsItsArgumentsWithoutRunningThem) {
    TempDir dir;
    write_file(dir / "bin/tool.cmd", "@echo [%1]\r\n@echo [%2]\r\n@exit /b 5\r\n");
    // Found by its name alone on the child's PATH, whose name has any case.
    ProcessSpec spec{.argv = {"tool", "a&echo injected", "%PATH%"},
                     .environment = {{"path", (dir / "bin").string()}}};
    ProcessResult result = run_process(spec);
    std::string out = lines(result.standard_output);
    EXPECT_EQ(result.exit_code, 5);
    EXPECT_NE(out.find("[\"a&echo injected\"]\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\ninjected"), std::string::npos) << out;
    EXPECT_EQ(out.find((dir / "bin").string()), std::string::npos) << "%PATH% was expanded: " << out;
}

TEST(WindowsProcessRun, TimeLimitEndsTheChildAndWhatItStarted) {
    TempDir dir;
    // cmd.exe starts the probe and waits for it: the probe is the grandchild.
    ProcessSpec spec{.argv = {"cmd.exe"},
                     .time_limit = std::chrono::milliseconds(5000),
                     .windows_command_line = cmd_line_running({test::process_probe_path(), "pid-to",
                                                               (dir / "grandchild").string(), "sleep-ms", "300000"})};
    ProcessResult result = run_process(spec);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_code, 1);
    std::string grandchild = read_file(dir / "grandchild");
    ASSERT_FALSE(grandchild.empty()) << "the grandchild had not started within the time limit";
    EXPECT_TRUE(process_ends(static_cast<DWORD>(std::stoul(grandchild)))) << "the grandchild survived the time limit";
}

TEST(WindowsProcessRun, ExitCodesAreTheFull32Bits) {
    ProcessResult result = run_process({.argv = {"cmd.exe"}, .windows_command_line = "cmd.exe /c exit -1073741819"});
    EXPECT_EQ(result.exit_code, static_cast<int>(0xC0000005u));
}

TEST(WindowsProcessRun, AFailedStartGivesTheSystemsOwnReason) {
    TempDir dir;
    // The system's text for this one names the file by an insert.
    const std::string not_a_program = (dir / "not a program.exe").string();
    write_file(not_a_program, "text");
    struct Case {
        ProcessSpec spec;
        std::string start;
    } cases[] = {
        {{.argv = {"orindel-no-such-program"}}, "cannot start 'orindel-no-such-program': "},
        {{.argv = {"cmd.exe"}, .working_dir = (dir / "missing").string()},
         "cannot start 'cmd.exe': working folder '" + (dir / "missing").string() + "': "},
        {{.argv = {not_a_program}}, "cannot start '" + not_a_program + "': "},
    };
    for (const Case& c : cases) {
        try {
            run_process(c.spec);
            ADD_FAILURE() << "started: " << c.start;
        } catch (const ProcessStartError& failure) {
            std::string message = failure.what();
            ASSERT_EQ(message.rfind(c.start, 0), 0u) << message;
            std::string reason = message.substr(c.start.size());
            // FormatMessageW's text, on one line; "Windows error N" only when it has none.
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(reason.find("Windows error"), std::string::npos) << message;
            EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << message;
            EXPECT_EQ(reason.find("%1"), std::string::npos) << "a placeholder left in: " << message;
        }
    }
}

TEST(WindowsProcessStart, TheProgramInheritsNoHandleButItsStandardOnes) {
    TempDir dir;
    const fs::path file = dir / "private.txt";
    write_file(file, "x");
    // An inheritable handle, like a socket or log file of the service, that
    // keeps the file from being deleted while any process holds it.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE held = ::CreateFileW(text::wide_from_utf8(file.string()).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    start_process({.argv = {test::process_probe_path(), "sleep-ms", "5000"}});
    ::CloseHandle(held);
    EXPECT_TRUE(::DeleteFileW(text::wide_from_utf8(file.string()).c_str()))
        << "the started program holds the service's handle (error " << ::GetLastError() << ")";
}

TEST(WindowsProcessStart, AWatchedProgramFailingAtOnceGivesItsFirstErrorLine) {
    TempDir dir;
    write_file(dir / "fails.cmd", "@echo.\r\n@echo No display found 1>&2\r\n@exit /b 9\r\n");
    try {
        start_process({.argv = {(dir / "fails.cmd").string()},
                       .hide_console_window = true,
                       .early_exit_watch = std::chrono::milliseconds(30000)});
        ADD_FAILURE() << "the start did not fail";
    } catch (const ProgramEndedAtOnce& failure) {
        EXPECT_STREQ(failure.what(), "No display found");
        EXPECT_EQ(failure.exit_code(), 9);
    }
}

TEST(WindowsDefaultAction, OpensWithTheAssociatedProgramOrSaysWhyNot) {
    TempDir dir;
    // A batch file's default action is to run it; it writes beside itself.
    write_file(dir / "opened.cmd", "@echo done> \"%~dp0opened.txt\"\r\n");
    open_with_default_action((dir / "opened.cmd").string());
    EXPECT_EQ(lines(wait_for_line(dir / "opened.txt")), "done\n");

    // Missing, and nothing associated with the extension.
    write_file(dir / "notes.orindel-unknown", "");
    for (const char* name : {"missing.txt", "notes.orindel-unknown"}) {
        try {
            open_with_default_action((dir / name).string());
            ADD_FAILURE() << name << " was opened";
        } catch (const ProcessStartError& failure) {
            std::string message = failure.what();
            EXPECT_EQ(message.rfind("cannot open '" + (dir / name).string() + "': ", 0), 0u) << message;
            EXPECT_EQ(message.find("%1"), std::string::npos) << "a placeholder left in: " << message;
        }
    }
}

TEST(WindowsSearchPath, ProgramsOnTheServicesPath) {
    EXPECT_TRUE(program_on_search_path("cmd"));
    EXPECT_TRUE(program_on_search_path("CMD.EXE"));
    EXPECT_FALSE(program_on_search_path("orindel-no-such-program"));
    TempDir dir;
    fs::create_directory(dir / "folder.exe");  // there, but not a program
    EXPECT_FALSE(program_on_search_path((dir / "folder.exe").string()));
}

}  // namespace
}  // namespace orindel
