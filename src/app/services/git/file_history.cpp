/*
 * Finds where a file lies in its repository and turns git's log output into commit entries.
 * locate_in_repository asks git for the top folder and passes it to path_in_repository, which
 * splits both paths into components and compares them one by one. Both log parsers cut their
 * fields with split_at_separators.
 */
#include "app/services/git/file_history.h"

#include <stdexcept>

#include "app/locations.h"
#include "app/paths.h"
#include "app/platform/text.h"
#include "app/services/git/runner.h"

namespace orindel {

namespace {

// There is always at least one part, and a trailing separator gives an empty last part:
// "a<SEP>b<SEP>" gives "a", "b", "".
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

std::vector<std::string> path_components(SystemName system, std::string_view path) {
    std::string text(path);
    if (system == SystemName::Windows) text = to_forward_slashes(text);
    std::vector<std::string> components;
    std::size_t start = 0;
    // The first component is the root: "" for "/x", "C:" for "C:/x".
    while (start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        // Empty components from doubled or trailing slashes are dropped, but never the first,
        // which keeps the root: "/x//y" gives "", "x", "y".
        if (end > start || components.empty()) components.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

bool same_component(SystemName system, const std::string& a, const std::string& b) {
    return system == SystemName::Windows ? text::lower(a) == text::lower(b) : a == b;
}

}  // namespace

std::optional<std::string> path_in_repository(SystemName system, std::string_view file, std::string_view top_folder) {
    std::vector<std::string> to = path_components(system, file);
    std::vector<std::string> from = path_components(system, top_folder);
    // Paths on different roots, such as two drives on Windows, cannot be joined by "../", so there
    // is no relative path.
    if (to.empty() || from.empty() || !same_component(system, to[0], from[0])) return std::nullopt;
    std::size_t common = 1;
    while (common < to.size() && common < from.size() && same_component(system, to[common], from[common])) ++common;
    std::string relative;
    // For file /r/a/b.txt and top /r/c, common is 2 ("" and "r"), giving one "../" for "c", then
    // "a/" and "b.txt/"; the trailing slash is popped to give "../a/b.txt".
    for (std::size_t i = common; i < from.size(); ++i) relative += "../";
    for (std::size_t i = common; i < to.size(); ++i) relative += to[i] + "/";
    if (relative.empty()) return std::nullopt;  // the file is the top folder itself
    relative.pop_back();
    return relative;
}

std::optional<FileInRepository> locate_in_repository(const std::string& file) {
    // git runs in the file's folder, since a file cannot be a working folder.
    GitRunResult top = run_git({"rev-parse", "--show-toplevel"}, parent_folder(file));
    if (top.exit_code != 0) return std::nullopt;
    std::string top_folder(text::trim(top.standard_output));
    std::optional<std::string> relative = path_in_repository(current_system(), file, top_folder);
    if (!relative) throw std::runtime_error("cannot make '" + file + "' relative to '" + top_folder + "'");
    return FileInRepository{top_folder, *relative};
}

std::vector<CommitEntry> parse_history(std::string_view log_output) {
    std::vector<CommitEntry> entries;
    for (std::string_view line : text::split_lines(text::trim(log_output))) {
        std::vector<std::string_view> parts = split_at_separators(line);
        if (parts.size() < 3) continue;
        entries.push_back({std::string(parts[0]), std::string(parts[1]), std::string(parts[2])});
    }
    return entries;
}

std::vector<FollowedCommitEntry> parse_followed_history(std::string_view log_output) {
    std::vector<FollowedCommitEntry> entries;
    // Text before the first RS is ignored; each record runs up to the next RS or to the end of the
    // output.
    std::size_t start = log_output.find('\x1e');
    while (start != std::string_view::npos) {
        std::size_t end = log_output.find('\x1e', start + 1);
        std::string_view record = log_output.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        std::size_t line_end = record.find('\n');
        std::vector<std::string_view> parts = split_at_separators(record.substr(0, line_end));
        // The fields fill the record's first line and the path follows on a later line, so a
        // record with no line break has no path.
        if (parts.size() < 5 || line_end == std::string_view::npos) continue;
        std::string_view path = text::trim(record.substr(line_end + 1));
        // After trimming, only the first remaining line is taken as the path.
        path = path.substr(0, path.find('\n'));
        if (path.empty()) continue;
        entries.push_back({{std::string(parts[0]), std::string(parts[1]), std::string(parts[2])},
                           std::string(parts[3]),
                           std::string(parts[4]),
                           std::string(path)});
    }
    return entries;
}

}  // namespace orindel
