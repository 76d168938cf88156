// The launchers' cmd.exe lines run by Wine's own cmd.exe, with stand-ins for
// what they start in the end first on the search path: the interpreters of
// run-terminal (started by the new window's cmd.exe) and the program behind
// VS Code's "code" batch file. The recorded runs show the whole way: which
// program ran, in which folder, with which arguments.
//
// Wine's cmd.exe carries these lines as Windows' does only so far: its start
// command takes the words after /k apart and joins them again, quoting only
// those with a blank, so a script name with "&", "^", "%" or parentheses
// breaks there (the exact line is checked in launch_command_lines_test.cpp
// instead), and it drops a per-cent sign that stands behind a caret, which
// Windows' cmd.exe keeps. Those names are left out here. Wine opens no
// console window. A program that fails at once is not shown under Wine:
// whether it fails within the launchers' short watch depends on how fast
// Wine starts a program, which a busy machine slows; the watch itself is
// tested with a long watch (ProcessStart tests, on both builds) and the
// answers on Linux (launch_api_test.cpp).
#include <gtest/gtest.h>

#include "support/api_calls.h"
#include "support/workspace_server.h"
#include "windows_server/stand_ins.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::is_success;
using test::windows_path;
using test::WindowsStart;
using test::write_file;

using Words = std::vector<std::string>;

// VS Code's layout: bin\code.cmd hands its arguments to ..\Code.exe.
struct WineShell {
    test::WindowsStandIns stand_ins{{"python.exe", "node.exe", "bash.exe"}};
    fs::path vscode_bin = stand_ins.bin().parent_path() / "vscode" / "bin";
    test::WorkspaceServer ws{test::server_options_with(stand_ins, {vscode_bin, stand_ins.bin()}),
                             test::ServerStart::OnFirstUse};

    WineShell() {
        write_file(vscode_bin / "code.cmd", "@\"%~dp0..\\Code.exe\" %*\r\n");
        stand_ins.place(vscode_bin.parent_path() / "Code.exe");
    }
};

class WindowsLaunchThroughWineShell : public test::StandInSuite<WineShell> {
protected:
    static test::WindowsStandIns& stand_ins() { return world().stand_ins; }
    static test::WorkspaceServer& ws() { return world().ws; }
    static fs::path base() { return ws().base(); }

    static httplib::Result run_script(const std::string& filepath) {
        httplib::Client client = ws().client();
        return test::post_json(client, "/api/file/run-terminal", {{"filepath", filepath}});
    }
    static httplib::Result open_vscode(const std::string& filepath) {
        httplib::Client client = ws().client();
        return test::post_json(client, "/api/file/open-vscode", {{"filepath", filepath}, {"code", ""}});
    }
};

TEST_F(WindowsLaunchThroughWineShell, TheInterpreterOfTheExtensionRunsTheScriptInItsFolder) {
    // The folder is the working folder of the first cmd.exe, which the new
    // window's cmd.exe inherits; its name never enters a command line.
    const fs::path folder = base() / "my scripts & (x) 100% 日本";
    struct Case {
        std::string file_name;
        std::string program;  // the stand-in that runs
        Words arguments;
    } cases[] = {
        {"tool.py", "python.exe", {"tool.py"}},
        {"TOOL.PY", "python.exe", {"TOOL.PY"}},
        {"a b.py", "python.exe", {"a b.py"}},
        {"日本語.py", "python.exe", {"日本語.py"}},
        {"-c.py", "python.exe", {".\\-c.py"}},
        {"app.js", "node.exe", {"app.js"}},
        {"setup.tar.sh", "bash.exe", {"setup.tar.sh"}},
        // The batch file itself runs; it starts a stand-in of its own.
        {"build.bat", "batch-ran.exe", {"build.bat"}},
        {"build.CMD", "batch-ran.exe", {"build.CMD"}},
    };
    stand_ins().add("batch-ran.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        write_file(folder / c.file_name, "@batch-ran.exe \"%~nx0\"\r\n");
        EXPECT_TRUE(is_success(run_script(windows_path(folder / c.file_name))));
        WindowsStart run = test::only_start_of(stand_ins(), c.program);
        EXPECT_EQ(run.module, windows_path(stand_ins().bin() / c.program));
        EXPECT_EQ(run.arguments, c.arguments) << run.command_line;
        EXPECT_EQ(run.working_dir, windows_path(folder));
        stand_ins().clear();
    }
}

TEST_F(WindowsLaunchThroughWineShell, VscodesBatchFileGetsThePathAsItsOneArgument) {
    // Everything cmd.exe would read outside quotes; "%" is left out (see above).
    for (const std::string name : {"plain", "two words", "a&b", "a^b", "(1)", "wow!", "it's", "日本語", "x;y,z=w",
                                   "a b & (c) ^ d"}) {
        SCOPED_TRACE(name);
        const fs::path folder = base() / "code" / name;
        write_file(folder / (name + ".txt"), "");
        for (const fs::path& asked : {folder, folder / (name + ".txt")}) {
            EXPECT_TRUE(is_success(open_vscode(windows_path(asked))));
            WindowsStart run = test::only_start_of(stand_ins(), "Code.exe");
            EXPECT_EQ(run.arguments, Words{windows_path(asked)}) << run.command_line;
            EXPECT_EQ(run.working_dir, windows_path(ws().tool()));  // the service's own
            stand_ins().clear();
        }
    }
}

}  // namespace
}  // namespace orindel
