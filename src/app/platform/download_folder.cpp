/*
 * Scans a user-dirs.dirs text line by line for the download key and unquotes its value. It then
 * maps the value to a folder, either under the home folder or as an absolute path. A later usable
 * line replaces an earlier one.
 */
#include "app/platform/download_folder.h"

namespace orindel {

namespace {

constexpr std::string_view DOWNLOAD_KEY = "XDG_DOWNLOAD_DIR";

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// Also drops a '\r', so a CRLF line end leaves nothing behind in the value.
std::string_view trim_blanks_end(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The value after "=": the text between double quotes, unescaped, or the
// rest of the line. Nothing for an opening quote that is never closed.
std::optional<std::string> value_of(std::string_view rest) {
    rest = skip_blanks(rest);
    // An unquoted value is the rest of the line with trailing blanks removed, so "$HOME/Dl  "
    // gives "$HOME/Dl".
    if (rest.empty() || rest.front() != '"') return std::string(trim_blanks_end(rest));
    std::string value;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if (rest[i] == '"') return value;
        // A backslash is dropped and the character after it is kept, so an escaped quote does not
        // end the value.
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        value += rest[i];
    }
    return std::nullopt;
}

// The folder a value names, or nothing for a value of another form.
std::optional<std::string> folder_of(std::string_view value, std::string_view home) {
    for (std::string_view variable : {std::string_view("${HOME}"), std::string_view("$HOME")}) {
        if (!value.starts_with(variable)) continue;
        std::string_view below = value.substr(variable.size());
        if (!below.empty() && below.front() != '/') return std::nullopt;  // "$HOMEWORK" is another variable
        while (below.size() > 1 && below.back() == '/') below.remove_suffix(1);
        if (below == "/") below = {};
        return std::string(home) + std::string(below);
    }
    if (!value.starts_with('/')) return std::nullopt;
    while (value.size() > 1 && value.back() == '/') value.remove_suffix(1);
    return std::string(value);
}

}  // namespace

std::optional<std::string> download_dir_from_user_dirs(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = skip_blanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Comment lines starting with "#" and lines for other keys fail this test and are skipped.
        if (!line.starts_with(DOWNLOAD_KEY)) continue;
        line = skip_blanks(line.substr(DOWNLOAD_KEY.size()));
        if (!line.starts_with('=')) continue;
        std::optional<std::string> value = value_of(line.substr(1));
        if (!value) continue;
        // A line whose value names no folder leaves the folder already found in place.
        if (std::optional<std::string> folder = folder_of(*value, home)) found = std::move(folder);
    }
    return found;
}

}  // namespace orindel
