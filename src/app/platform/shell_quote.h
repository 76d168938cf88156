#pragma once
// Quoting for the languages a command line passes through on its way to a
// program: the POSIX shell, AppleScript string literals (for osascript), the
// C runtime's reading of a Windows command line, and cmd.exe, including the
// second cmd.exe that "start cmd /k" opens.
//
// Each function takes text that must arrive unchanged (a path, a file name)
// and returns it in a form that the language can only read back as that one
// text: no character in it can end the word, start another command or be
// expanded.
//
// cmd.exe is the hard one. It expands %NAME% everywhere (also inside double
// quotes; on its command line an undefined name is left as written), treats
// & | < > ( ) ^ as special outside double quotes, and leaves the splitting of
// arguments to the started program, which follows the C runtime's rules
// (blanks split, double quotes group, backslashes escape a quote). A file
// name on Windows cannot hold a double quote or a line break, and neither can
// be carried through cmd.exe at all, so both are refused. "!" is taken
// literally: delayed expansion is off unless the user turned it on for every
// cmd.exe in the registry.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orindel {

// ---- POSIX shell ----------------------------------------------------------

// One shell word. Text made only of letters, digits and "_@%+:,./-" is
// returned as it is; anything else is put in single quotes, each single quote
// written as '\'' (a line break inside single quotes is part of the word).
std::string quote_for_sh(std::string_view text);

// The words quoted one by one and joined with blanks.
std::string sh_command_line(const std::vector<std::string>& words);

// ---- AppleScript ----------------------------------------------------------

// A string literal in double quotes: backslash and double quote escaped with
// a backslash, line feed, carriage return and tab written as \n, \r and \t,
// so the literal always stays on one line of the script.
std::string applescript_string_literal(std::string_view text);

// ---- Windows command line, as the C runtime splits it -----------------------

// One argument that a program's C runtime (and CommandLineToArgvW) reads back
// as exactly `text`. Text without blanks, tabs, line breaks or double quotes
// is returned as it is; anything else, and the empty text, is put in double
// quotes, with each double quote written as \" and the backslashes before a
// double quote or the closing quote doubled. No shell reads this: "%", "&"
// and the like are plain characters here.
std::string crt_argument(std::string_view text);

// The words as crt_argument()s joined with blanks: the command line that
// starts a program with exactly these arguments.
std::string crt_command_line(const std::vector<std::string>& words);

// ---- cmd.exe --------------------------------------------------------------

// Text that no cmd.exe command line can carry: a double quote, a line break
// or a NUL character.
class CmdQuotingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One argument of a program that cmd.exe starts from its command line, read
// back by the program's C runtime as exactly `text`. Plain words (letters,
// digits and "-_.+") are returned as they are. Anything else is put in double
// quotes, with each "%" placed between quoted pieces behind a caret: "a%b"
// becomes "a"^%"b", so cmd.exe sees the caret outside quotes, never finds a
// variable name it knows between two per-cent signs, and drops the caret.
// Backslashes before a closing quote are doubled. Throws CmdQuotingError.
std::string cmd_argument(std::string_view text);

// The words as cmd_argument()s joined with blanks.
std::string cmd_command_line(const std::vector<std::string>& words);

// The text `command_line` with every character that cmd.exe treats specially
// (^ & | < > ( ) % ! and the double quote) escaped with a caret, so that one
// cmd.exe passes the line on with the carets removed and nothing else
// changed: an escaped double quote opens no quoted stretch, and a per-cent
// sign behind a caret never names a variable. Throws CmdQuotingError for a
// line break or a NUL character, which end a cmd.exe command.
std::string cmd_escape_all(std::string_view command_line);

// What follows "start cmd /k " in the line given to the first cmd.exe, so
// that the new window's cmd.exe runs `words` (the program and its arguments)
// with each word reaching the program unchanged. The words are made into one
// command line (cmd_command_line); when it begins with a double quote it is
// wrapped in one more pair, because cmd /k then removes the first and the
// last double quote of a text that holds more than two. The result is escaped
// for the first cmd.exe (cmd_escape_all). Throws CmdQuotingError.
std::string cmd_start_k_command(const std::vector<std::string>& words);

}  // namespace orindel
