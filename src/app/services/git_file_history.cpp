/*
 * Finds where a file lies in its git repository and turns git log output into commit entries.
 * locate_in_repository asks git for the top folder from the file's own folder and makes the file's
 * path relative to it, with forward slashes. parse_history splits each log line at "<SEP>".
 */
#include "app/services/git_file_history.h"

#include <filesystem>
#include <stdexcept>

#include "app/http/http_error.h"
#include "app/locations.h"
#include "app/paths.h"
#include "app/platform/text.h"
#include "app/services/git_runner.h"

namespace orindel {

namespace {

// Splits at every separator. "a<SEP>b<SEP>c" gives three parts, a line without one gives one part,
// and a trailing separator gives an empty last part.
std::vector<std::string_view> split_at_separators(std::string_view line) {
    constexpr std::string_view SEPARATOR = "<SEP>";
    std::vector<std::string_view> parts;
    while (true) {
        std::size_t at = line.find(SEPARATOR);
        parts.push_back(line.substr(0, at));
        if (at == std::string_view::npos) return parts;
        line.remove_prefix(at + SEPARATOR.size());
    }
}

}  // namespace

FileInRepository locate_in_repository(const std::string& file) {
    GitRunResult top = run_git({"rev-parse", "--show-toplevel"}, parent_folder(file));
    if (top.exit_code != 0) throw HttpError(400, "Git管理外です。");
    std::string top_folder(text::trim(top.standard_output));
    std::filesystem::path relative = std::filesystem::path(file).lexically_relative(top_folder);
    if (relative.empty())
        throw std::runtime_error("cannot make '" + file + "' relative to '" + top_folder + "'");
    return {top_folder, to_forward_slashes(relative.generic_string())};
}

std::vector<CommitEntry> parse_history(std::string_view log_output) {
    std::vector<CommitEntry> entries;
    for (std::string_view line : text::split_lines(text::trim(log_output))) {
        std::vector<std::string_view> parts = split_at_separators(line);
        // Lines with fewer than three fields are skipped, and fields past the third, such as from
        // a subject that itself holds "<SEP>", are dropped.
        if (parts.size() < 3) continue;
        entries.push_back({std::string(parts[0]), std::string(parts[1]), std::string(parts[2])});
    }
    return entries;
}

}  // namespace orindel
