// The per-system launch builders: what is started on Windows, macOS and any
// other system, computed without starting anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/shell_quote.h"
#include "app/services/launch/opener_commands.h"
#include "app/services/launch/script_commands.h"
#include "app/services/launch/terminal_commands.h"

namespace orindel {
namespace {

using Kind = LaunchCommand::Kind;
using Words = std::vector<std::string>;
// Other covers every system besides Windows and Darwin; LINUX is only the label these tests use
// for it.
constexpr SystemName WINDOWS = SystemName::Windows;
constexpr SystemName MACOS = SystemName::Darwin;
constexpr SystemName LINUX = SystemName::Other;

// Names that reach a program unchanged on every system (a double quote or a
// line break cannot be part of a Windows name; see the refusals below).
const Words HOSTILE_NAMES = {
    "two words",   "it's", "a&b",  "a|b",          "a^b", "100%", "%PATH%", "wow!", "$HOME",
    "$(touch x)",  "`touch x`",   "(1)",  "a;touch x;", "日本 語", "-dash",
};

// The expected macOS script takes an argument that is already an AppleScript string literal,
// quotes included.
std::string terminal_script(const std::string& shell_command) {
    return "tell application \"Terminal\"\n    do script " + shell_command + "\n    activate\nend tell";
}

TEST(NewTerminalInFolder, PerSystem) {
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE(name);
        std::string folder = "/base/" + name;
        // On Windows the command line is fixed and the folder goes only as the working folder, so
        // no name ever enters cmd's text.
        EXPECT_EQ(new_terminal_in_folder(WINDOWS, "C:\\base\\" + name),
                  (LaunchCommand{.argv = {"cmd.exe", "/c", "start", "cmd"},
                                 .command_line = "cmd.exe /c start cmd",
                                 .working_dir = "C:\\base\\" + name}));
        // On macOS the folder is an argument to open; elsewhere it is the terminal's working
        // folder.
        EXPECT_EQ(new_terminal_in_folder(MACOS, folder), (LaunchCommand{.argv = {"open", "-a", "Terminal", folder}}));
        EXPECT_EQ(new_terminal_in_folder(LINUX, folder),
                  (LaunchCommand{.argv = {"x-terminal-emulator"}, .working_dir = folder}));
    }
}

TEST(OpenWithAssociatedProgram, PerSystemTheTargetIsOneArgument) {
    for (const std::string& target : {std::string("https://example.com/?a=1&b=2"), std::string("/base/a b&c.html"),
                                      std::string("http not an address")}) {
        EXPECT_EQ(open_with_associated_program(WINDOWS, target),
                  (LaunchCommand{.kind = Kind::DefaultAction, .argv = {target}}));
        EXPECT_EQ(open_with_associated_program(MACOS, target), (LaunchCommand{.argv = {"open", target}}));
        EXPECT_EQ(open_with_associated_program(LINUX, target), (LaunchCommand{.argv = {"xdg-open", target}}));
    }
}

TEST(OpenInVscodeCommand, ThroughTheSystemShellWithThePathQuotedForIt) {
    struct Case {
        SystemName system;
        std::string path;
        LaunchCommand command;
    } cases[] = {
        {WINDOWS, "C:\\work\\proj",
         {.argv = {"cmd.exe", "/c", "code", "C:\\work\\proj"},
          .command_line = "cmd.exe /c code \"C:\\work\\proj\"",
          .hide_console_window = true}},
        {WINDOWS, "C:\\My Projects\\a&b %x%",
         {.argv = {"cmd.exe", "/c", "code", "C:\\My Projects\\a&b %x%"},
          .command_line = "cmd.exe /c code \"C:\\My Projects\\a&b \"^%\"x\"^%\"\"",
          .hide_console_window = true}},
        {WINDOWS, "C:\\",
         {.argv = {"cmd.exe", "/c", "code", "C:\\"}, .command_line = "cmd.exe /c code \"C:\\\\\"", .hide_console_window = true}},
        {MACOS, "/Users/me/it's $HOME", {.argv = {"/bin/sh", "-c", "code '/Users/me/it'\\''s $HOME'"}}},
        {LINUX, "/home/me/proj", {.argv = {"/bin/sh", "-c", "code /home/me/proj"}}},
        {LINUX, "/home/me/a b\n`x`", {.argv = {"/bin/sh", "-c", "code '/home/me/a b\n`x`'"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(open_in_vscode_command(c.system, c.path), c.command) << c.path;
    // A double quote cannot be carried in cmd's quoting, so the builder throws instead.
    EXPECT_THROW(open_in_vscode_command(WINDOWS, "C:\\a\"b"), CmdQuotingError);
}

TEST(OpenPaintCommand, TheToolDirectlyWithTheFile) {
    EXPECT_EQ(open_paint_command("/opt/tool/brushwyn.exe", "/home/me/a b;c.png"),
              (LaunchCommand{.argv = {"/opt/tool/brushwyn.exe", "/home/me/a b;c.png"}}));
}

// The extension runs from the last dot and is lower-cased, non-ASCII too (ÄÖ to äö). A name whose
// only dots lead it has none, and a trailing dot gives ".".
TEST(ScriptExtension, FromTheLastDotLowerCasedLeadingDotsDoNotCount) {
    struct Case {
        std::string name;
        std::string extension;
    } cases[] = {
        {"a.py", ".py"},      {"RUN.PY", ".py"},     {"x.pY", ".py"},        {"archive.tar.sh", ".sh"},
        {".py", ""},          {"..py", ""},          {".hidden.sh", ".sh"},  {"Makefile", ""},
        {"trailing.", "."},   {"ÄRGER.ÄÖ", ".äö"},  {"a.py.bak", ".bak"},   {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(script_extension(c.name), c.extension) << c.name;
}

TEST(ScriptWords, TheInterpreterOfTheExtensionPerSystem) {
    struct Case {
        std::string name;
        Words windows;
        Words elsewhere;
    } cases[] = {
        {"tool.py", {"python", "tool.py"}, {"python3", "tool.py"}},
        {"TOOL.PY", {"python", "TOOL.PY"}, {"python3", "TOOL.PY"}},
        {"build.bat", {"build.bat"}, {"./build.bat"}},
        {"build.CMD", {"build.CMD"}, {"./build.CMD"}},
        {"setup.tar.sh", {"bash", "setup.tar.sh"}, {"bash", "setup.tar.sh"}},
        {"app.js", {"node", "app.js"}, {"node", "app.js"}},
        // An interpreter must not take the name for an option.
        {"-c.py", {"python", ".\\-c.py"}, {"python3", "./-c.py"}},
        {"-x.sh", {"bash", ".\\-x.sh"}, {"bash", "./-x.sh"}},
        {"-r.bat", {".\\-r.bat"}, {"./-r.bat"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(script_words(WINDOWS, c.name), c.windows) << c.name;
        EXPECT_EQ(script_words(MACOS, c.name), c.elsewhere) << c.name;
        EXPECT_EQ(script_words(LINUX, c.name), c.elsewhere) << c.name;
    }
    // Each system refuses the same names. The try/catch lets the message be checked, and
    // ADD_FAILURE marks a name that was not refused.
    for (SystemName system : {WINDOWS, MACOS, LINUX}) {
        for (std::string name : {".py", "notes.txt", "Makefile", "a.py.bak", "x.ps1"}) {
            try {
                script_words(system, name);
                ADD_FAILURE() << name << " was taken as a script";
            } catch (const UnsupportedScriptError& failure) {
                EXPECT_STREQ(failure.what(), "非対応の拡張子です。");
            }
        }
    }
}

TEST(RunScriptCommand, ExactCommandsPerSystem) {
    // Windows quotes the script for "start cmd /k" with ^" so the outer cmd passes the quotes
    // through.
    EXPECT_EQ(run_script_command(WINDOWS, "C:\\scripts\\my dir", "a b.py"),
              (LaunchCommand{.argv = {"cmd.exe", "/c", "start", "cmd", "/k", "python", "a b.py"},
                             .command_line = "cmd.exe /c start cmd /k python ^\"a b.py^\"",
                             .working_dir = "C:\\scripts\\my dir"}));
    // "%" inside the name is escaped as ^^^% between quote pairs, so neither cmd layer expands it.
    EXPECT_EQ(run_script_command(WINDOWS, "C:\\s", "run 100%.bat"),
              (LaunchCommand{.argv = {"cmd.exe", "/c", "start", "cmd", "/k", "run 100%.bat"},
                             .command_line = "cmd.exe /c start cmd /k ^\"^\"run 100^\"^^^%^\".bat^\"^\"",
                             .working_dir = "C:\\s"}));
    // On macOS the shell line "cd folder && interpreter script" is wrapped in an AppleScript
    // string literal.
    EXPECT_EQ(run_script_command(MACOS, "/Users/me/my dir", "a b.py"),
              (LaunchCommand{.argv = {"osascript", "-e",
                                      terminal_script("\"cd '/Users/me/my dir' && python3 'a b.py'\"")}}));
    // Inside the AppleScript literal, double quotes and backslashes are escaped with a backslash.
    EXPECT_EQ(run_script_command(MACOS, "/Users/me/say \"hi\"", "back\\slash.sh"),
              (LaunchCommand{.argv = {"osascript", "-e",
                                      terminal_script("\"cd '/Users/me/say \\\"hi\\\"' && bash 'back\\\\slash.sh'\"")}}));
    // The shell's '\'' for an apostrophe becomes '\\'' once its backslash is escaped for
    // AppleScript.
    EXPECT_EQ(run_script_command(MACOS, "/Users/me", "it's.bat"),
              (LaunchCommand{.argv = {"osascript", "-e", terminal_script("\"cd /Users/me && './it'\\\\''s.bat'\"")}}));
    // The whole bash line is single-quoted again for -e, so each inner quote becomes '\''; "exec
    // bash" leaves a shell open in the terminal after the script.
    EXPECT_EQ(run_script_command(LINUX, "/home/me/my dir", "a b.py"),
              (LaunchCommand{.argv = {"x-terminal-emulator", "-e",
                                      "bash -c 'cd '\\''/home/me/my dir'\\'' && python3 '\\''a b.py'\\''; exec bash'"}}));
    EXPECT_EQ(run_script_command(LINUX, "/home/me", "run.js"),
              (LaunchCommand{.argv = {"x-terminal-emulator", "-e", "bash -c 'cd /home/me && node run.js; exec bash'"}}));
}

// A double quote or a line break cannot go through cmd, so only Windows refuses; the other systems
// quote them.
TEST(RunScriptCommand, NamesCmdExeCannotCarryAreRefusedOnWindowsOnly) {
    for (std::string name : {"say \"hi\".py", "line\nbreak.py"}) {
        EXPECT_THROW(run_script_command(WINDOWS, "C:\\s", name), CmdQuotingError);
        EXPECT_NO_THROW(run_script_command(MACOS, "/s", name));
        EXPECT_NO_THROW(run_script_command(LINUX, "/s", name));
    }
}

TEST(TerminalWithCommand, AnyCommandInAnyFolder) {
    Words compose = {"docker", "compose", "up", "-d"};
    // Command words are joined as given, so the caller's words go unquoted into cmd's line.
    EXPECT_EQ(terminal_with_command(WINDOWS, "C:\\srv\\my app", compose),
              (LaunchCommand{.argv = {"cmd.exe", "/c", "start", "cmd", "/k", "docker", "compose", "up", "-d"},
                             .command_line = "cmd.exe /c start cmd /k docker compose up -d",
                             .working_dir = "C:\\srv\\my app"}));
    EXPECT_EQ(terminal_with_command(MACOS, "/srv/$(x) & y", compose),
              (LaunchCommand{.argv = {"osascript", "-e",
                                      terminal_script("\"cd '/srv/$(x) & y' && docker compose up -d\"")}}));
    // The folder's apostrophe is quoted once for the inner cd and once more for the outer single
    // quotes, which nests the '\'' sequences.
    EXPECT_EQ(terminal_with_command(LINUX, "/srv/it's", compose),
              (LaunchCommand{.argv = {"x-terminal-emulator", "-e",
                                      "bash -c 'cd '\\''/srv/it'\\''\\'\\'''\\''s'\\'' && docker compose up -d; exec bash'"}}));
}

}  // namespace
}  // namespace orindel
