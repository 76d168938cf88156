// Quoting for the POSIX shell, AppleScript string literals, the C runtime's
// reading of a Windows command line and cmd.exe.
//
// The shell quoting is read back by the real /bin/sh. cmd.exe does not exist
// here, so its quoting is read back by cmd_reads() below, a model of what
// cmd.exe does to a command line before the program gets it (variable
// expansion, carets, quotes, the characters that end a command) followed by
// the C runtime's splitting of the program's arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/platform/process.h"
#include "app/platform/shell_quote.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;

// Names that try every way out of a quoted word.
const std::vector<std::string> HOSTILE_NAMES = {
    "plain.py",
    "two words.py",
    "it's.py",
    "say \"hi\".py",
    "a&b.py",
    "a|b.py",
    "a^b.py",
    "100%.py",
    "%PATH%.py",
    "%PATH:~0,1%.py",
    "wow!.py",
    "!PATH!.py",
    "$HOME.py",
    "$(touch injected).py",
    "`touch injected`.py",
    "(1).py",
    "a;touch injected;.py",
    "line\nbreak.py",
    "carriage\rreturn.py",
    "tab\there.py",
    "'; touch injected; '.py",
    "\"& touch injected &\".py",
    "trailing\\",
    "back\\%slash",
    "-leading-dash.py",
    "~user",
    "a=b",
    "日本語 ファイル.py",
    "",
};

bool cmd_can_carry(const std::string& text) { return text.find_first_of("\"\r\n") == std::string::npos; }

// ---- POSIX shell ------------------------------------------------------------

TEST(QuoteForSh, TheShellReadsBackEveryNameAsOneWordAndRunsNothing) {
    test::TempDir dir;
    std::string command = "printf '[%s]'";
    std::string expected;
    for (const std::string& name : HOSTILE_NAMES) {
        command += " " + quote_for_sh(name);
        expected += "[" + name + "]";
    }
    ProcessResult result = run_process({.argv = {"/bin/sh", "-c", command}, .working_dir = dir.str()});
    EXPECT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_EQ(result.standard_output, expected);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(QuoteForSh, PlainWordsStayReadable) {
    struct Case {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"python3", "python3"},
        {"/home/me/x-1.0_a+b@c%d,e:f.py", "/home/me/x-1.0_a+b@c%d,e:f.py"},
        {"two words", "'two words'"},
        {"it's", "'it'\\''s'"},
        {"a=b", "'a=b'"},  // as a first word it would be an assignment
        {"~", "'~'"},
        {"", "''"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_for_sh(c.text), c.quoted) << c.text;
    EXPECT_EQ(sh_command_line({"python3", "a b.py"}), "python3 'a b.py'");
}

// ---- AppleScript ------------------------------------------------------------

TEST(AppleScriptStringLiteral, EscapesWhatWouldEndTheLiteralOrTheLine) {
    struct Case {
        std::string text;
        std::string literal;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"\\\"", "\"\\\\\\\"\""},
        {"line\nbreak\rreturn\ttab", "\"line\\nbreak\\rreturn\\ttab\""},
        {"cd '/a b' && python3 'it'\\''s.py'", "\"cd '/a b' && python3 'it'\\\\''s.py'\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(applescript_string_literal(c.text), c.literal) << c.text;
}

// ---- cmd.exe ----------------------------------------------------------------

// The arguments a program started by cmd.exe sees in `line`, by the C
// runtime's rules: blanks split outside quotes, 2n backslashes before a quote
// give n and the quote opens or closes, 2n+1 give n and a literal quote, and
// other backslashes are literal.
std::vector<std::string> crt_arguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\') {
            std::size_t run = 0;
            while (i < line.size() && line[i] == '\\') ++run, ++i;
            if (i < line.size() && line[i] == '"') {
                current.append(run / 2, '\\');
                if (run % 2 == 1) {
                    current += '"';
                    in_word = true;
                    continue;
                }
            } else {
                current.append(run, '\\');
            }
            --i;
            in_word = true;
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            in_word = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (in_word) arguments.push_back(current);
            current.clear();
            in_word = false;
        } else {
            current += c;
            in_word = true;
        }
    }
    if (in_word) arguments.push_back(current);
    return arguments;
}

TEST(CrtArgument, TheProgramReadsBackEveryNameWithoutAShell) {
    for (const std::string& name : HOSTILE_NAMES) {
        std::string line = crt_command_line({"C:\\Program Files\\x.exe", name, "next"});
        EXPECT_EQ(crt_arguments(line), (std::vector<std::string>{"C:\\Program Files\\x.exe", name, "next"})) << line;
    }
}

TEST(CrtArgument, Forms) {
    struct Case {
        std::string text;
        std::string argument;
    } cases[] = {
        {"plain", "plain"},
        {"100%&|^<>().py", "100%&|^<>().py"},  // no shell reads it
        {"C:\\dir\\x", "C:\\dir\\x"},
        {"a b", "\"a b\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\a b\\", "\"C:\\a b\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const Case& c : cases) EXPECT_EQ(crt_argument(c.text), c.argument) << c.text;
}

bool variable_is_set(std::string_view name) {
    // Names are compared without letter case; a name may carry ":..." after it.
    std::string base(name.substr(0, name.find(':')));
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base == "PATH" || base == "CD" || base == "USERNAME" || base == "HOME" || base == "=C:";
}

// What one cmd.exe makes of a command line before running it: %NAME% is
// replaced when NAME is set (every pair of per-cent signs is tried, so both
// ways cmd.exe may go on after a name that is not set are covered), then,
// outside double quotes, a caret takes the next character literally (an
// escaped quote opens nothing) and & | < > ( ) would split or redirect the
// command, which fails the test. Quotes stay for the program.
std::string cmd_reads(std::string_view line) {
    for (std::size_t i = line.find('%'); i != std::string_view::npos; i = line.find('%', i + 1)) {
        std::size_t next = line.find('%', i + 1);
        if (next == std::string_view::npos) break;
        std::string_view name = line.substr(i + 1, next - i - 1);
        if (variable_is_set(name)) ADD_FAILURE() << "%" << name << "% is expanded in: " << line;
    }
    std::string seen;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '^' && i + 1 < line.size()) {
            seen += line[++i];
            continue;
        }
        if (!quoted && std::string_view("&|<>()").find(c) != std::string_view::npos)
            ADD_FAILURE() << "'" << c << "' acts outside quotes in: " << line;
        seen += c;
    }
    return seen;
}

// How cmd /k treats the text after it: a text that begins with a quote loses
// its first and its last quote, unless it holds exactly two quotes with a
// blank and nothing special between them, in which case cmd.exe keeps them
// only if they name a program file; a quoted line must never depend on that.
std::string after_cmd_k(std::string_view text) {
    if (text.empty() || text.front() != '"') return std::string(text);
    std::size_t quotes = std::count(text.begin(), text.end(), '"');
    std::size_t last = text.rfind('"');
    std::string_view between = text.substr(1, last - 1);
    if (quotes == 2 && between.find_first_of(" \t") != std::string_view::npos &&
        between.find_first_of("&<>()@^|") == std::string_view::npos)
        ADD_FAILURE() << "cmd /k may or may not keep the quotes of: " << text;
    std::string stripped(text.substr(1));
    stripped.erase(stripped.rfind('"'), 1);
    return stripped;
}

TEST(CmdArgument, OneCmdExeAndTheProgramReadBackEveryName) {
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        if (!cmd_can_carry(name)) {
            EXPECT_THROW(cmd_argument(name), CmdQuotingError);
            continue;
        }
        std::string line = "code " + cmd_argument(name);
        EXPECT_EQ(crt_arguments(cmd_reads(line)), (std::vector<std::string>{"code", name})) << line;
    }
}

TEST(CmdArgument, Forms) {
    struct Case {
        std::string text;
        std::string argument;
    } cases[] = {
        {"python", "python"},
        {"x-1.0_b+c.py", "x-1.0_b+c.py"},
        {"a b.py", "\"a b.py\""},
        {"a&b(1)^!.py", "\"a&b(1)^!.py\""},
        {"100%.py", "\"100\"^%\".py\""},
        {"%PATH%", "\"\"^%\"PATH\"^%\"\""},
        {"C:\\dir\\", "\"C:\\dir\\\\\""},
        {"C:\\a b\\x.py", "\"C:\\a b\\x.py\""},
        {"a\\%b", "\"a\\\\\"^%\"b\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(cmd_argument(c.text), c.argument) << c.text;
    for (const std::string& refused : std::vector<std::string>{"a\"b", "a\nb", "a\rb", std::string("a\0b", 3)})
        EXPECT_THROW(cmd_argument(refused), CmdQuotingError);
}

TEST(CmdEscapeAll, OneCmdExePassesTheLineOnUnchanged) {
    std::string line = "python \"a&b\" | (x) <y> ^z %PATH% !v! \"";
    EXPECT_EQ(cmd_escape_all(line), "python ^\"a^&b^\" ^| ^(x^) ^<y^> ^^z ^%PATH^% ^!v^! ^\"");
    EXPECT_EQ(cmd_reads(cmd_escape_all(line)), line);
    EXPECT_THROW(cmd_escape_all("a\nb"), CmdQuotingError);
}

// "start cmd /k X": the first cmd.exe reads X, start hands the rest to a new
// cmd.exe, whose /k rule and own reading come before the program's split.
TEST(CmdStartKCommand, BothCmdExesAndTheProgramReadBackEveryName) {
    for (const std::string& name : HOSTILE_NAMES) {
        SCOPED_TRACE("name: " + name);
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"python", name}, std::vector<std::string>{name}}) {
            if (!cmd_can_carry(name)) {
                EXPECT_THROW(cmd_start_k_command(words), CmdQuotingError);
                continue;
            }
            std::string first_reads = cmd_reads("start cmd /k " + cmd_start_k_command(words));
            ASSERT_TRUE(first_reads.starts_with("start cmd /k ")) << first_reads;
            std::string second_reads = cmd_reads(after_cmd_k(first_reads.substr(13)));
            EXPECT_EQ(crt_arguments(second_reads), words) << second_reads;
        }
    }
}

TEST(CmdStartKCommand, Forms) {
    struct Case {
        std::vector<std::string> words;
        std::string command;
    } cases[] = {
        {{"python", "x.py"}, "python x.py"},
        {{"python", "a b.py"}, "python ^\"a b.py^\""},
        {{"a b.bat"}, "^\"^\"a b.bat^\"^\""},  // wrapped: the first word is quoted
        {{"a&b.bat"}, "^\"^\"a^&b.bat^\"^\""},
        {{"python", "100%.py"}, "python ^\"100^\"^^^%^\".py^\""},
        {{"node", "a&b (1)^!.js"}, "node ^\"a^&b ^(1^)^^^!.js^\""},
    };
    for (const Case& c : cases) EXPECT_EQ(cmd_start_k_command(c.words), c.command) << c.command;
}

}  // namespace
}  // namespace orindel
