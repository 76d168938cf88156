// The desktop launchers against the real service, with recording stand-ins
// for the desktop's programs first on the service's PATH: what was started,
// with which arguments, in which folder, and that nothing else ran.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/api_calls.h"
#include "support/recording_programs.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::entries_named;
using test::get_query;
using test::is_error;
using test::is_success;
using test::PATH_NOT_A_FILE;
using test::PATH_NOT_FOUND;
using test::post_json;
using test::RecordedStart;
using test::RecordingPrograms;
using test::ServerOptions;
using test::WorkspaceServer;
using test::write_file;
using Words = std::vector<std::string>;

// Names that try every way out of a quoted word; those that run "touch"
// leave an entry named "injected" if they ever get out.
const Words HOSTILE_NAMES = {
    "two words", "it's",   "say \"hi\"", "a&b",       "a|b",        "a^b",
    "100%",      "%PATH%", "wow!",       "$HOME",     "$(touch injected)", "`touch injected`",
    "(1)",       ";touch injected;", "line\nbreak", "'; touch injected; '", "back\\slash", "-dash", "日本語",
};

// Puts the recorders' bin folder first on the service's PATH, so a launcher that looks a program
// up by name finds the recorder before any real one.
ServerOptions programs_first(const RecordingPrograms& programs) {
    ServerOptions options;
    options.path_prepend = {programs.bin()};
    return options;
}

std::string str(const fs::path& path) { return path.string(); }

void expect_no_injection(const WorkspaceServer& ws, const RecordingPrograms& programs) {
    // Both the workspace and the folder holding the recorders' bin are searched, so an escaped
    // command is caught in either tree.
    EXPECT_EQ(entries_named(ws.base(), "injected"), std::vector<fs::path>{});
    EXPECT_EQ(entries_named(fs::path(programs.bin()).parent_path(), "injected"), std::vector<fs::path>{});
}

// The only start recorded is one of `program`, which is returned.
RecordedStart only_start_of(const RecordingPrograms& programs, const std::string& program) {
    // wait_for gives the starts recorded for `program`; the count of all starts must also be one,
    // so no other program ran. On no start an empty record is returned, so the caller's field
    // checks fail rather than read past the end.
    std::vector<RecordedStart> starts = programs.wait_for(program);
    EXPECT_EQ(starts.size(), 1u) << program;
    EXPECT_EQ(programs.all().size(), 1u);
    return starts.empty() ? RecordedStart{} : starts.front();
}

// Starts one program through a request that is allowed and waits for it, so
// that whatever an earlier request had started would have been recorded too;
// then nothing but that start may be on record.
void expect_nothing_else_started(httplib::Client& client, const RecordingPrograms& programs, const fs::path& any_path) {
    // The probe waits for "xdg-open", so every test that calls this helper must list "xdg-open"
    // among its recording programs.
    ASSERT_TRUE(is_success(get_query(client, "/api/open-explorer", {{"path", str(any_path)}})));
    programs.wait_for("xdg-open");
    std::vector<RecordedStart> starts = programs.all();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, "xdg-open");
    // Clearing leaves the record empty, so the checks that follow see only their own starts.
    programs.clear();
}

// Plain substring search; callers add the "[ERROR] " prefix and at times the trailing newline to
// pin a whole log line.
bool log_has(const WorkspaceServer& ws, const std::string& text) {
    return ws.error_log().find(text) != std::string::npos;
}

// ---- open-terminal ----------------------------------------------------------

TEST(OpenTerminalApi, StartsTheTerminalInTheFolderOrInTheFilesFolder) {
    // "xdg-open" is recorded as well only because expect_nothing_else_started probes with
    // open-explorer.
    RecordingPrograms programs({"x-terminal-emulator", "xdg-open"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        fs::path folder = ws / "proj" / name;
        write_file(folder / "file.txt", "");
        // For a file the terminal must still start in its folder, so both the folder and its file
        // expect the same working folder and no arguments.
        for (const fs::path& asked : {folder, folder / "file.txt"}) {
            EXPECT_TRUE(is_success(get_query(client, "/api/open-terminal", {{"path", str(asked)}})));
            RecordedStart start = only_start_of(programs, "x-terminal-emulator");
            EXPECT_EQ(start.working_dir, str(folder));
            EXPECT_EQ(start.arguments, Words{});
            programs.clear();
        }
    }
    // Without a path the terminal starts in the workspace base.
    EXPECT_TRUE(is_success(get_query(client, "/api/open-terminal", {})));
    EXPECT_EQ(only_start_of(programs, "x-terminal-emulator").working_dir, str(ws.base()));
    programs.clear();

    // A missing relative path answers 404; the probe then shows that the refusal started nothing.
    EXPECT_TRUE(is_error(get_query(client, "/api/open-terminal", {{"path", "proj/missing"}}), 404, PATH_NOT_FOUND));
    expect_nothing_else_started(client, programs, ws / "proj");
    expect_no_injection(ws, programs);
}

// ---- open-explorer and open-browser -----------------------------------------

TEST(OpenExplorerApi, OpensThePathItselfWithTheSystemOpener) {
    RecordingPrograms programs({"xdg-open"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        write_file(ws / "proj" / name / (name + ".txt"), "");
        // Unlike the terminal, the opener gets the asked path itself as its only argument, while
        // its working folder stays the service's own tool folder.
        for (const fs::path& asked : {ws / "proj" / name, ws / "proj" / name / (name + ".txt")}) {
            EXPECT_TRUE(is_success(get_query(client, "/api/open-explorer", {{"path", str(asked)}})));
            RecordedStart start = only_start_of(programs, "xdg-open");
            EXPECT_EQ(start.arguments, Words{str(asked)});
            EXPECT_EQ(start.working_dir, str(ws / "tool"));  // the service's own
            programs.clear();
        }
    }
    EXPECT_TRUE(is_error(get_query(client, "/api/open-explorer", {{"path", "proj/missing"}}), 404, PATH_NOT_FOUND));
    expect_nothing_else_started(client, programs, ws / "proj");
    expect_no_injection(ws, programs);
}

TEST(OpenBrowserApi, AddressesGoUnchangedAndPathsResolved) {
    RecordingPrograms programs({"xdg-open"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    write_file(ws / "proj/page one.html", "");
    struct Case {
        std::string url_or_path;
        std::string target;  // empty: refused with 404
    } cases[] = {
        {"https://example.com/a?b=1&c=2#x", "https://example.com/a?b=1&c=2#x"},
        {"http not an address; $(touch injected)", "http not an address; $(touch injected)"},
        {"httpfile.html", "httpfile.html"},  // begins with "http": never taken as a path
        {"proj/page one.html", str(ws / "proj/page one.html")},
        {str(ws / "proj/./page one.html"), str(ws / "proj/page one.html")},
        {"HTTPS://example.com", ""},  // letter case counts: a path, and none exists
        {"proj/missing.html", ""},
    };
    // An empty target means a 404 refusal; any other case expects one xdg-open start whose only
    // argument is the target. Addresses pass untouched, shell characters included, while paths,
    // relative or with "./" parts, arrive as the normalized absolute path under the workspace.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url_or_path);
        auto answer = post_json(client, "/api/file/open-browser", {{"url_or_path", c.url_or_path}});
        if (c.target.empty()) {
            EXPECT_TRUE(is_error(answer, 404, PATH_NOT_FOUND));
            continue;
        }
        EXPECT_TRUE(is_success(answer));
        EXPECT_EQ(only_start_of(programs, "xdg-open").arguments, Words{c.target});
        programs.clear();
    }
    expect_nothing_else_started(client, programs, ws / "proj");
    expect_no_injection(ws, programs);
}

TEST(OpenBrowserApi, TheSwitchIsReadAtEveryRequestAndOffStartsNothing) {
    RecordingPrograms programs({"xdg-open"});
    WorkspaceServer ws(programs_first(programs));  // no config.ini: the switch is absent
    auto client = ws.client();
    // The same address each time, so only the switch differs between the calls.
    auto open = [&] { return post_json(client, "/api/file/open-browser", {{"url_or_path", "https://example.com"}}); };
    EXPECT_TRUE(is_success(open()));
    EXPECT_EQ(only_start_of(programs, "xdg-open").arguments, Words{"https://example.com"});
    programs.clear();

    // The switch is changed through the settings endpoint while the service runs, with no restart
    // in between.
    ASSERT_TRUE(is_success(post_json(client, "/api/settings", {{"allow_open_browser", false}})));
    EXPECT_TRUE(is_error(open(), 403, "この操作は設定で許可されていません（ALLOW_OPEN_BROWSER）。"));
    // The switch comes first: not even the path is looked at.
    EXPECT_TRUE(is_error(post_json(client, "/api/file/open-browser", {{"url_or_path", "proj/missing"}}), 403,
                         "この操作は設定で許可されていません（ALLOW_OPEN_BROWSER）。"));
    // The probe uses open-explorer, which this switch does not block.
    expect_nothing_else_started(client, programs, ws.base());

    ASSERT_TRUE(is_success(post_json(client, "/api/settings", {{"allow_open_browser", true}})));
    EXPECT_TRUE(is_success(open()));
    // The probe cleared the record, so exactly one new start shows that switching back on takes
    // effect at once.
    EXPECT_EQ(programs.wait_for("xdg-open").size(), 1u);
}

// ---- open-vscode --------------------------------------------------------------

TEST(OpenVscodeApi, TheShellRunsCodeWithThePathAsItsOneArgument) {
    RecordingPrograms programs({"code"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        fs::path file = ws / "proj" / name / (name + ".txt");
        write_file(file, "");
        for (const fs::path& asked : {file, file.parent_path()}) {
            // Files and folders are both accepted; an empty "code" field is sent with every
            // request.
            EXPECT_TRUE(is_success(post_json(client, "/api/file/open-vscode", {{"filepath", str(asked)}, {"code", ""}})));
            EXPECT_EQ(only_start_of(programs, "code").arguments, Words{str(asked)});
            programs.clear();
        }
    }
    // No probe follows here: only "code" is recorded, and the probe waits for "xdg-open".
    EXPECT_TRUE(is_error(post_json(client, "/api/file/open-vscode", {{"filepath", "proj/missing"}, {"code", ""}}), 404,
                         PATH_NOT_FOUND));
    expect_no_injection(ws, programs);
}

// ---- open-paint ---------------------------------------------------------------

TEST(OpenPaintApi, TheToolBesideTheProgramGetsTheFile) {
    RecordingPrograms programs({"xdg-open"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    auto paint = [&](const fs::path& file) {
        return post_json(client, "/api/file/open-paint", {{"filepath", str(file)}});
    };
    // The tool is looked for in the service's own tool folder, not through PATH.
    const fs::path tool = ws / "tool/brushwyn.exe";
    write_file(ws / "pictures/a b.png", "");

    // Path checks first, then the tool's presence.
    EXPECT_TRUE(is_error(paint(ws / "pictures"), 400, PATH_NOT_A_FILE));
    EXPECT_TRUE(is_error(paint(ws / "pictures/missing.png"), 404, PATH_NOT_FOUND));
    // The file is valid, so what is refused now is the missing tool.
    EXPECT_TRUE(is_error(paint(ws / "pictures/a b.png"), 404, "brushwyn.exe が同じフォルダにありません。"));
    expect_nothing_else_started(client, programs, ws.base());

    // Filled with the recorder and made executable, the tool records its own start under the name
    // brushwyn.exe.
    write_file(tool, programs.recorder_text());
    fs::permissions(tool, fs::perms::owner_all);
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        fs::path file = ws / "pictures" / (name + ".png");
        write_file(file, "");
        EXPECT_TRUE(is_success(paint(file)));
        RecordedStart start = only_start_of(programs, "brushwyn.exe");
        // The full path as invoked shows the tool is started by its path, not by a PATH search.
        EXPECT_EQ(start.invoked_as, str(tool));
        EXPECT_EQ(start.arguments, Words{str(file)});
        EXPECT_EQ(start.working_dir, str(ws / "tool"));
        programs.clear();
    }
    expect_no_injection(ws, programs);

    // A tool this system cannot run: the start fails.
    write_file(tool, std::string("MZ\x90\0\3\0\0\0", 8));
    // The start fails with the system's "Exec format error", which the answer carries after
    // "起動エラー: " and the error log repeats under the paint label.
    EXPECT_TRUE(is_error(paint(ws / "pictures/a b.png"), 500,
                         "起動エラー: cannot start '" + str(tool) + "': Exec format error"));
    EXPECT_TRUE(log_has(ws, "[ERROR] ペイント起動失敗: cannot start '" + str(tool) + "': Exec format error\n"));
}

// ---- run-terminal -------------------------------------------------------------

httplib::Result run_script(httplib::Client& client, const fs::path& script) {
    // The script path goes in the "filepath" field.
    return post_json(client, "/api/file/run-terminal", {{"filepath", str(script)}});
}

// The terminal was given "-e" and one command line, and the interpreter (or
// the script itself) was started in the script's folder.
void expect_script_run(const RecordingPrograms& programs, const std::string& program, const fs::path& folder,
                       const std::string& invoked_as, const Words& arguments) {
    // Only the terminal's "-e" and the count of its two arguments are checked here; the exact
    // command line is pinned in launch_commands_test. An ASSERT failure returns from this helper
    // before clear, so records stay for the caller.
    std::vector<RecordedStart> terminal = programs.wait_for("x-terminal-emulator");
    ASSERT_EQ(terminal.size(), 1u);
    ASSERT_EQ(terminal[0].arguments.size(), 2u);
    EXPECT_EQ(terminal[0].arguments[0], "-e");
    std::vector<RecordedStart> run = programs.wait_for(program);
    ASSERT_EQ(run.size(), 1u) << program;
    EXPECT_EQ(run[0].working_dir, str(folder));
    if (!invoked_as.empty()) {
        EXPECT_EQ(run[0].invoked_as, invoked_as);
    }
    EXPECT_EQ(run[0].arguments, arguments);
    // Two starts in all, the terminal and the runner, so nothing else was started.
    EXPECT_EQ(programs.all().size(), 2u);
    programs.clear();
}

// The interpreter is picked from the lower-cased extension. A name that begins with "-" gets "./"
// so the interpreter does not read it as an option. .sh runs under the real bash, which is not
// recorded, so the script records itself; .bat and .cmd are started directly as "./name".
TEST(RunTerminalApi, TheInterpreterOfTheExtensionRunsInTheScriptsFolder) {
    RecordingPrograms programs({"x-terminal-emulator", "python3", "node"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    struct Case {
        std::string file_name;
        std::string program;     // the stand-in that runs: an interpreter or the script itself
        std::string invoked_as;  // checked when not empty
        Words arguments;
    } cases[] = {
        {"tool.py", "python3", "", {"tool.py"}},
        {"TOOL.PY", "python3", "", {"TOOL.PY"}},
        {"-c.py", "python3", "", {"./-c.py"}},
        {"app.js", "node", "", {"app.js"}},
        {"setup.tar.sh", "setup.tar.sh", "setup.tar.sh", {}},  // real bash runs the script
        {"-x.sh", "-x.sh", "./-x.sh", {}},
        {"build.bat", "build.bat", "./build.bat", {}},
        {"build.CMD", "build.CMD", "./build.CMD", {}},
    };
    // A folder name with a space checks that the terminal's command line keeps it whole.
    fs::path folder = ws / "my scripts";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        // Each script holds the recorder, so a script that is run itself records its own start.
        write_file(folder / c.file_name, programs.recorder_text());
        fs::permissions(folder / c.file_name, fs::perms::owner_all);
        EXPECT_TRUE(is_success(run_script(client, folder / c.file_name)));
        expect_script_run(programs, c.program, folder, c.invoked_as, c.arguments);
    }
}

TEST(RunTerminalApi, AHostileFolderOrFileNameRunsExactlyThatScript) {
    RecordingPrograms programs({"x-terminal-emulator", "python3"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        fs::path folder = ws / ("in " + name);
        // The .sh holds the recorder and runs under the real bash; the .py may stay empty because
        // python3 is the recorder.
        write_file(folder / (name + ".sh"), programs.recorder_text());
        write_file(folder / (name + ".py"), "");
        // Mirrors the "./" added before names that begin with "-", such as "-dash" in
        // HOSTILE_NAMES.
        std::string dashed = name.starts_with('-') ? "./" : "";

        EXPECT_TRUE(is_success(run_script(client, folder / (name + ".sh"))));
        expect_script_run(programs, name + ".sh", folder, dashed + name + ".sh", {});
        EXPECT_TRUE(is_success(run_script(client, folder / (name + ".py"))));
        expect_script_run(programs, "python3", folder, "", {dashed + name + ".py"});
    }
    expect_no_injection(ws, programs);
}

TEST(RunTerminalApi, RefusalsStartNothing) {
    RecordingPrograms programs({"x-terminal-emulator", "python3", "xdg-open"});
    WorkspaceServer ws(programs_first(programs));
    auto client = ws.client();
    // ".py" has no extension because its only dot leads the name; "tool.py.bak" counts as ".bak".
    // Each answers 500 and logs the full path.
    for (std::string name : {".py", "notes.txt", "Makefile", "tool.py.bak"}) {
        SCOPED_TRACE(name);
        write_file(ws / "scripts" / name, "");
        std::string path = str(ws / "scripts" / name);
        EXPECT_TRUE(is_error(run_script(client, path), 500, "実行失敗: 非対応の拡張子です。"));
        EXPECT_TRUE(log_has(ws, "[ERROR] スクリプト実行失敗 (" + path + "): 非対応の拡張子です。\n"));
    }
    // A folder is refused with 400 and a missing file with 404, before the extension is looked at.
    EXPECT_TRUE(is_error(run_script(client, ws / "scripts"), 400, PATH_NOT_A_FILE));
    EXPECT_TRUE(is_error(run_script(client, ws / "scripts/missing.py"), 404, PATH_NOT_FOUND));

    write_file(ws / "scripts/tool.py", "");
    ASSERT_TRUE(is_success(post_json(client, "/api/settings", {{"allow_run_terminal", false}})));
    // With the switch off an existing, supported script is refused with 403.
    EXPECT_TRUE(is_error(run_script(client, ws / "scripts/tool.py"), 403,
                         "この操作は設定で許可されていません（ALLOW_RUN_TERMINAL）。"));
    expect_nothing_else_started(client, programs, ws.base());

    ASSERT_TRUE(is_success(post_json(client, "/api/settings", {{"allow_run_terminal", true}})));
    EXPECT_TRUE(is_success(run_script(client, ws / "scripts/tool.py")));
    // Once switched back on, the same script runs at the next request.
    expect_script_run(programs, "python3", ws / "scripts", "", {"tool.py"});
}

// ---- programs that are missing ---------------------------------------------

// The answer's status and whole JSON body.
::testing::AssertionResult answers(const httplib::Result& result, int status, const nlohmann::json& body) {
    // parse with exceptions off turns a malformed body into a discarded value, which equals no
    // expected object, so it fails rather than throws.
    if (result && result->status == status && nlohmann::json::parse(result->body, nullptr, false) == body)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << status << " " << body.dump() << "; got "
                                         << (result ? std::to_string(result->status) + " " + result->body : "no answer");
}

TEST(LaunchersApi, AMissingProgramAnswersTheEndpointsFailure) {
    test::TempDir empty;
    ServerOptions options;
    // With PATH set to an empty folder, no program can be found by name.
    options.environment = {{"PATH", empty.str()}};
    WorkspaceServer ws(options);
    auto client = ws.client();
    write_file(ws / "proj/tool.py", "");
    const std::string folder = str(ws / "proj");
    const std::string script = str(ws / "proj/tool.py");
    const std::string missing_terminal = "cannot start 'x-terminal-emulator': No such file or directory";
    const std::string missing_opener = "cannot start 'xdg-open': No such file or directory";
    struct Case {
        httplib::Result answer;
        nlohmann::json body;
        std::string log_line;
    } cases[] = {
        {get_query(client, "/api/open-terminal", {{"path", folder}}),
         {{"detail", "ターミナルの起動に失敗しました。"}, {"reason", missing_terminal}}, "ターミナル起動失敗: " + missing_terminal},
        {get_query(client, "/api/open-explorer", {{"path", folder}}),
         {{"detail", "エクスプローラーの起動に失敗しました。"}, {"reason", missing_opener}},
         "エクスプローラー起動失敗: " + missing_opener},
        {post_json(client, "/api/file/open-browser", {{"url_or_path", "https://example.com"}}),
         {{"detail", "ブラウザ起動失敗: " + missing_opener}}, "ブラウザ起動失敗 (https://example.com): " + missing_opener},
        {post_json(client, "/api/file/run-terminal", {{"filepath", script}}), {{"detail", "実行失敗: " + missing_terminal}},
         "スクリプト実行失敗 (" + script + "): " + missing_terminal},
        // The shell would start and only then miss "code": the search path is
        // looked at first.
        {post_json(client, "/api/file/open-vscode", {{"filepath", folder}, {"code", ""}}),
         {{"detail", "VS Codeの起動に失敗しました。PATHに 'code' が通っているか確認してください。"},
          {"reason", "cannot start 'code': not found on PATH"}},
         "API Error [500] on POST /api/file/open-vscode - Detail: VS Codeの起動に失敗しました。"},
    };
    // The requests were all sent while the array was built, in order; the checks only read their
    // answers and the log afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        EXPECT_TRUE(answers(c.answer, 500, c.body));
        EXPECT_TRUE(log_has(ws, "[ERROR] " + c.log_line)) << ws.error_log();
    }
}

// Stand-ins that behave like desktop programs which cannot do their work (no
// display, a broken install) or which run on, in a folder put first on PATH.
class FakePrograms {
public:
    // A program named `name` that runs `body` (POSIX shell).
    void add(const std::string& name, const std::string& body) const {
        // Each program is a POSIX shell script under bin, made executable for the owner.
        fs::path program = dir_ / "bin" / name;
        write_file(program, "#!/bin/sh\n" + body);
        fs::permissions(program, fs::perms::owner_all);
    }
    std::string bin() const { return str(dir_ / "bin"); }
    // Marker paths lie outside bin, so they are never taken for programs.
    fs::path marker(const std::string& name) const { return dir_ / name; }

private:
    test::TempDir dir_;
};

bool appears_within_seconds(const fs::path& path, int seconds) {
    // Polls every 50 ms, seconds * 20 times at most, which is about `seconds` seconds; a final
    // check reports the state at the end.
    for (int i = 0; i < seconds * 20 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(path);
}

TEST(LaunchersApi, AProgramThatFailsAtOnceFailsTheLaunchWithItsFirstErrorLine) {
    FakePrograms fakes;
    const std::string no_display = "Error: cannot open display: :99";
    // The blank first line is skipped and "second line" is dropped, so the reason is the first
    // error line with text in it.
    fakes.add("x-terminal-emulator", "echo '   ' >&2\necho '" + no_display + "' >&2\necho 'second line' >&2\nexit 1\n");
    // A program that fails silently is reported by its exit code, as "'xdg-open' ended with exit
    // code 4".
    fakes.add("xdg-open", "exit 4\n");  // says nothing
    fakes.add("code", "echo 'code: the installation is broken' >&2\nexit 2\n");
    ServerOptions options;
    options.path_prepend = {fakes.bin()};
    WorkspaceServer ws(options);
    auto client = ws.client();
    write_file(ws / "proj/a.txt", "");
    const std::string folder = str(ws / "proj");

    EXPECT_TRUE(answers(get_query(client, "/api/open-terminal", {{"path", folder}}), 500,
                        {{"detail", "ターミナルの起動に失敗しました。"}, {"reason", no_display}}));
    EXPECT_TRUE(log_has(ws, "[ERROR] ターミナル起動失敗: " + no_display + "\n")) << ws.error_log();
    EXPECT_TRUE(answers(get_query(client, "/api/open-explorer", {{"path", folder}}), 500,
                        {{"detail", "エクスプローラーの起動に失敗しました。"}, {"reason", "'xdg-open' ended with exit code 4"}}));
    // The fake opener never contacts the address; its exit code alone fails the launch.
    EXPECT_TRUE(answers(post_json(client, "/api/file/open-browser", {{"url_or_path", "http://127.0.0.1:9/"}}), 500,
                        {{"detail", "ブラウザ起動失敗: 'xdg-open' ended with exit code 4"}}));
    // VS Code starts through the shell, which ends with code's own failure.
    EXPECT_TRUE(answers(post_json(client, "/api/file/open-vscode", {{"filepath", folder}, {"code", ""}}), 500,
                        {{"detail", "VS Codeの起動に失敗しました。PATHに 'code' が通っているか確認してください。"},
                         {"reason", "code: the installation is broken"}}));
}

TEST(LaunchersApi, AProgramThatRunsOnOrEndsWellIsAStart) {
    FakePrograms fakes;
    // The terminal runs on past the watch and writes to its error output
    // after it, which must not end it; the marker says it got to its end.
    const fs::path finished = fakes.marker("terminal-finished");
    // The error output written after the watch must not end the terminal; the marker appears only
    // if the script ran to its end.
    fakes.add("x-terminal-emulator", "sleep 1\necho 'a late warning' >&2\ntouch '" + str(finished) + "'\n");
    fakes.add("xdg-open", "echo 'opened, with a remark' >&2\nexit 0\n");
    ServerOptions options;
    options.path_prepend = {fakes.bin()};
    WorkspaceServer ws(options);
    auto client = ws.client();
    const std::string folder = str(ws.base());

    EXPECT_TRUE(is_success(get_query(client, "/api/open-terminal", {{"path", folder}})));
    EXPECT_TRUE(is_success(get_query(client, "/api/open-explorer", {{"path", folder}})));
    EXPECT_TRUE(appears_within_seconds(finished, 20));
    // A program that runs on, or ends with code 0 despite error output, is a start and leaves no
    // error log.
    EXPECT_FALSE(ws.error_log_exists()) << ws.error_log();
}

}  // namespace
}  // namespace orindel
