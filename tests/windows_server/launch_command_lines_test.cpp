// The command lines that the Windows server's launchers hand to cmd.exe,
// recorded under Wine by a stand-in cmd.exe first on the search path:
// open-terminal, run-terminal and open-vscode, exactly as cmd.exe receives
// them, and the folder each starts in.
//
// The stand-in runs nothing further. What Windows' cmd.exe then does with
// these lines (its start command opening a new console window whose cmd.exe
// runs the words after /k) Wine cannot show: Wine opens no window here, and
// its start command quotes the command once more in its own way. What each
// line means to both interpreters is pinned down by launch_commands_test.cpp
// and shell_quote_test.cpp; launch_shell_test.cpp runs the lines through
// Wine's own cmd.exe as far as Wine carries them the way Windows does.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/workspace_server.h"
#include "windows_server/stand_ins.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::is_error;
using test::is_success;
using test::windows_path;
using test::windows_path_with_slashes;
using test::WindowsStart;
using test::write_file;

// Names a Windows folder or file may have that mean something to cmd.exe.
const std::vector<std::string> CMD_HOSTILE_NAMES = {
    "two words", "a&b", "a^b", "100%", "%PATH%", "(1)", "wow!", "it's", "日本語", "-dash", "x;y,z=w", "a b & (c) ^ 50%",
};

struct RecordingShell {
    test::WindowsStandIns stand_ins{{"cmd.exe"}};
    test::WorkspaceServer ws{test::server_options_with(stand_ins), test::ServerStart::OnFirstUse};

    RecordingShell() {
        // "code" must be on the search path; with cmd.exe a stand-in it never runs.
        write_file(stand_ins.bin() / "code.cmd", "@exit /b 0\r\n");
    }
};

class WindowsCmdLines : public test::StandInSuite<RecordingShell> {
protected:
    static test::WindowsStandIns& stand_ins() { return world().stand_ins; }
    static test::WorkspaceServer& ws() { return world().ws; }
    static fs::path base() { return ws().base(); }

    // The one run recorded, of the stand-in cmd.exe.
    static WindowsStart only_cmd_run() {
        WindowsStart start = test::only_start_of(stand_ins(), "cmd.exe");
        EXPECT_EQ(start.module, windows_path(stand_ins().bin() / "cmd.exe"));
        stand_ins().clear();
        return start;
    }

    static httplib::Result open_terminal(const std::string& path) {
        httplib::Client client = ws().client();
        return test::get_query(client, "/api/open-terminal", {{"path", path}});
    }
    static httplib::Result run_script(const std::string& filepath) {
        httplib::Client client = ws().client();
        return test::post_json(client, "/api/file/run-terminal", {{"filepath", filepath}});
    }
    static httplib::Result open_vscode(const std::string& filepath) {
        httplib::Client client = ws().client();
        return test::post_json(client, "/api/file/open-vscode", {{"filepath", filepath}, {"code", ""}});
    }

    // A launch that is always allowed, waited for: whatever an earlier request
    // had started would be on record by now, so nothing but this one may be.
    static void expect_nothing_else_started() {
        ASSERT_TRUE(is_success(open_terminal("")));  // BASE_DIR
        EXPECT_EQ(only_cmd_run().working_dir, windows_path(base()));
    }

    static bool log_has(const std::string& text) { return ws().error_log().find(text) != std::string::npos; }
};

TEST_F(WindowsCmdLines, OpenTerminalStartsCmdsStartCommandInTheFolder) {
    for (const std::string& name : CMD_HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        const fs::path folder = base() / "proj" / name;
        write_file(folder / "file.txt", "");
        // The folder itself, and a file in it by a relative path with a forward slash.
        for (const std::string& asked : {windows_path(folder), "proj/" + name + "/file.txt"}) {
            SCOPED_TRACE("asked: " + asked);
            EXPECT_TRUE(is_success(open_terminal(asked)));
            WindowsStart start = only_cmd_run();
            EXPECT_EQ(start.command_line, "cmd.exe /c start cmd");
            EXPECT_EQ(start.working_dir, windows_path(folder));
        }
    }
    // An empty path stands for BASE_DIR; a missing one starts nothing.
    EXPECT_TRUE(is_error(open_terminal("proj/missing"), 404, test::PATH_NOT_FOUND));
    expect_nothing_else_started();
}

TEST_F(WindowsCmdLines, RunTerminalGivesStartTheWordsOfTheExtensionQuotedForBothInterpreters) {
    // The folder is only the working folder: it never enters the line.
    const fs::path folder = base() / "scripts & (x) 100% 日本";
    struct Case {
        std::string file_name;
        std::string after_k;  // the line after "cmd.exe /c start cmd /k "
    } cases[] = {
        {"tool.py", "python tool.py"},
        {"TOOL.PY", "python TOOL.PY"},
        {"app.js", "node app.js"},
        {"setup.tar.sh", "bash setup.tar.sh"},
        {"build.bat", "build.bat"},
        {"build.CMD", "build.CMD"},
        // The first cmd.exe removes the carets; the quoted name reaches the
        // second one, for which a blank, & ^ ( ) ! are plain inside quotes.
        {"a b.py", "python ^\"a b.py^\""},
        {"a&b.py", "python ^\"a^&b.py^\""},
        {"a^b.js", "node ^\"a^^b.js^\""},
        {"(1).py", "python ^\"^(1^).py^\""},
        {"wow!.py", "python ^\"wow^!.py^\""},
        {"it's.js", "node ^\"it's.js^\""},
        {"日本語.sh", "bash ^\"日本語.sh^\""},
        // An interpreter must not take the name for an option.
        {"-c.py", "python ^\".\\-c.py^\""},
        // A per-cent sign stands between quoted pieces behind a caret, which
        // the second cmd.exe removes: no variable name is ever complete.
        {"100%.sh", "bash ^\"100^\"^^^%^\".sh^\""},
        {"%PATH%.py", "python ^\"^\"^^^%^\"PATH^\"^^^%^\".py^\""},
        // A line that begins with a quote gets one more pair, which cmd /k
        // takes off again.
        {"a b.bat", "^\"^\"a b.bat^\"^\""},
        {"run 100%.bat", "^\"^\"run 100^\"^^^%^\".bat^\"^\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        write_file(folder / c.file_name, "");
        EXPECT_TRUE(is_success(run_script(windows_path(folder / c.file_name))));
        WindowsStart start = only_cmd_run();
        EXPECT_EQ(start.command_line, "cmd.exe /c start cmd /k " + c.after_k);
        EXPECT_EQ(start.working_dir, windows_path(folder));
    }
}

TEST_F(WindowsCmdLines, RunTerminalRefusesWhatItCannotRunAndStartsNothing) {
    const fs::path folder = base() / "refused";
    for (std::string name : {".py", "notes.txt", "Makefile", "tool.py.bak", "x.ps1"}) {
        SCOPED_TRACE(name);
        write_file(folder / name, "");
        const std::string script = windows_path(folder / name);
        EXPECT_TRUE(is_error(run_script(script), 500, "実行失敗: 非対応の拡張子です。"));
        EXPECT_TRUE(log_has("[ERROR] スクリプト実行失敗 (" + script + "): 非対応の拡張子です。\r\n")) << ws().error_log();
    }
    EXPECT_TRUE(is_error(run_script(windows_path(folder)), 400, test::PATH_NOT_A_FILE));
    EXPECT_TRUE(is_error(run_script(windows_path(folder / "missing.py")), 404, test::PATH_NOT_FOUND));
    // A double quote or a line break, which no cmd.exe line could carry, is
    // not part of any Windows name: a Linux file with one is no Windows path.
    for (std::string name : {"say \"hi\".py", "line\nbreak.py"}) {
        SCOPED_TRACE(name);
        write_file(folder / name, "");
        EXPECT_TRUE(is_error(run_script(windows_path(folder / name)), 404, test::PATH_NOT_FOUND));
    }
    expect_nothing_else_started();
}

TEST_F(WindowsCmdLines, OpenVscodeGivesCmdExeCodeAndThePathAsOneArgument) {
    const fs::path folder = base() / "code";
    const std::string at = windows_path(folder);
    struct Case {
        std::string name;
        std::string after_folder;  // the line after "cmd.exe /c code " and the folder's own quoted start
    } cases[] = {
        {"plain", "\\plain\""},
        {"two words", "\\two words\""},
        {"a&b", "\\a&b\""},
        {"a^b", "\\a^b\""},
        {"(1)", "\\(1)\""},
        {"wow!", "\\wow!\""},
        {"it's", "\\it's\""},
        {"日本語", "\\日本語\""},
        {"x;y,z=w", "\\x;y,z=w\""},
        {"100%", "\\100\"^%\"\""},
        // The backslash before the closing quote of a piece is doubled.
        {"%PATH%", "\\\\\"^%\"PATH\"^%\"\""},
        {"a b & (c) ^ 50%", "\\a b & (c) ^ 50\"^%\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder / c.name);
        EXPECT_TRUE(is_success(open_vscode(windows_path(folder / c.name))));
        WindowsStart start = only_cmd_run();
        EXPECT_EQ(start.command_line, "cmd.exe /c code \"" + at + c.after_folder);
        EXPECT_EQ(start.working_dir, windows_path(ws().tool()));  // the service's own
    }
    write_file(folder / "two words/a&b.txt", "");
    EXPECT_TRUE(is_success(open_vscode("code\\two words\\a&b.txt")));
    EXPECT_EQ(only_cmd_run().command_line, "cmd.exe /c code \"" + at + "\\two words\\a&b.txt\"");

    EXPECT_TRUE(is_error(open_vscode("code/missing"), 404, test::PATH_NOT_FOUND));
    expect_nothing_else_started();
}

TEST_F(WindowsCmdLines, WithoutCodeOnTheSearchPathVscodeAnswers500AndStartsNothing) {
    fs::rename(stand_ins().bin() / "code.cmd", stand_ins().bin() / "code.cmd.away");
    EXPECT_TRUE(test::answers(open_vscode(windows_path(base())), 500,
                        {{"detail", "VS Codeの起動に失敗しました。PATHに 'code' が通っているか確認してください。"},
                         {"reason", "cannot start 'code': not found on PATH"}}));
    fs::rename(stand_ins().bin() / "code.cmd.away", stand_ins().bin() / "code.cmd");
    EXPECT_TRUE(log_has("[ERROR] API Error [500] on POST /api/file/open-vscode - Detail: VS Codeの起動に失敗しました。"))
        << ws().error_log();
    expect_nothing_else_started();
}

}  // namespace
}  // namespace orindel
