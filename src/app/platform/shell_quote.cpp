/*
 * Quotes words for sh, AppleScript, the C runtime and cmd.exe. joined() turns each per-word quoter
 * into a command line, and append_crt_quoted serves both crt_argument and cmd_argument.
 * cmd_start_k_command applies the cmd layers in order: it builds the command line, adds an outer
 * quote pair when needed, and caret-escapes the result.
 */
#include "app/platform/shell_quote.h"

#include <algorithm>

namespace orindel {

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Empty text is never a plain word, so it is always quoted and stays an argument of its own.
bool only_word_characters(std::string_view text, std::string_view extra) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return is_ascii_alnum(c) || extra.find(c) != std::string_view::npos;
    });
}

template <typename Quote>
std::string joined(const std::vector<std::string>& words, Quote quote) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        line += quote(word);
    }
    return line;
}

bool ends_a_cmd_command(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// `piece` in double quotes by the C runtime's rules: backslashes are literal
// except before a double quote, so those before an inner double quote and
// before the closing one are doubled, and an inner double quote is escaped.
void append_crt_quoted(std::string& out, std::string_view piece) {
    out += '"';
    std::size_t backslashes = 0;
    for (char c : piece) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes wait until the next character decides their count. For the piece x\" the
        // quote gets 2*1+1 = 3 backslashes, and the runtime reads back x\".
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    out += '"';
}

}  // namespace

std::string quote_for_sh(std::string_view text) {
    if (only_word_characters(text, "_@%+:,./-")) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
        // quote is added and the word reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string sh_command_line(const std::vector<std::string>& words) { return joined(words, quote_for_sh); }

std::string applescript_string_literal(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': literal += "\\\\"; break;
            case '"': literal += "\\\""; break;
            case '\n': literal += "\\n"; break;
            case '\r': literal += "\\r"; break;
            case '\t': literal += "\\t"; break;
            default: literal += c;
        }
    }
    return literal + "\"";
}

std::string crt_argument(std::string_view text) {
    // Text with any of these characters, or empty text, is quoted.
    if (!text.empty() && text.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(text);
    std::string quoted;
    append_crt_quoted(quoted, text);
    return quoted;
}

std::string crt_command_line(const std::vector<std::string>& words) { return joined(words, crt_argument); }

std::string cmd_argument(std::string_view text) {
    for (char c : text) {
        if (c == '"' || ends_a_cmd_command(c))
            throw CmdQuotingError("コマンドラインに渡せない文字（二重引用符または改行）が含まれています。");
    }
    if (only_word_characters(text, "-_.+")) return std::string(text);
    std::string quoted;
    std::size_t start = 0;
    while (true) {
        std::size_t percent = text.find('%', start);
        // Each stretch between per-cent signs is quoted on its own, and substr with npos takes the
        // rest. For example a%%b gives "a"^%""^%"b".
        append_crt_quoted(quoted, text.substr(start, percent == std::string_view::npos ? percent : percent - start));
        if (percent == std::string_view::npos) return quoted;
        quoted += "^%";
        start = percent + 1;
    }
}

std::string cmd_command_line(const std::vector<std::string>& words) { return joined(words, cmd_argument); }

std::string cmd_escape_all(std::string_view command_line) {
    std::string escaped;
    for (char c : command_line) {
        if (ends_a_cmd_command(c))
            throw CmdQuotingError("コマンドラインに渡せない文字（改行）が含まれています。");
        // Every special character is escaped, in quotes or not, because an escaped quote opens no
        // quoted stretch.
        if (std::string_view("^&|<>()%!\"").find(c) != std::string_view::npos) escaped += '^';
        escaped += c;
    }
    return escaped;
}

std::string cmd_start_k_command(const std::vector<std::string>& words) {
    std::string command = cmd_command_line(words);
    // For the words C:\my app\x.exe and y, the line "C:\my app\x.exe" y becomes ""C:\my app\x.exe"
    // y". cmd /k then strips only the added pair, and the carets are added after this.
    if (!command.empty() && command.front() == '"') command = '"' + command + '"';
    return cmd_escape_all(command);
}

}  // namespace orindel
