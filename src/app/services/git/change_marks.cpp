#include "app/services/git/change_marks.h"

#include <optional>

#include "app/paths.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

// Quotes that git puts round a path with blanks or special characters are
// taken off; the escapes inside are left alone, so such a name stays unmatched.
std::string_view without_surrounding_quotes(std::string_view path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
    if (path == "\"") return {};  // one character that both starts and ends with a quote
    return path;
}

// The path that a status line names: the new path of a rename or copy.
std::string_view status_path(std::string_view line) {
    std::string_view path = line.substr(text::first_code_points(line, 3).size());
    constexpr std::string_view RENAME_ARROW = " -> ";
    std::size_t arrow = path.rfind(RENAME_ARROW);
    if (arrow != std::string_view::npos) path = path.substr(arrow + RENAME_ARROW.size());
    return without_surrounding_quotes(path);
}

std::string with_trailing_slash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// The text of `absolute` below `prefix` (both with "/" separators, the
// prefix ending in one), or nothing when it does not lie below it. On
// Windows names are compared without regard to letter case: git prints the
// top folder as the disk has it, the listed path keeps what the user typed.
std::optional<std::string_view> below_prefix(SystemName system, std::string_view absolute, std::string_view prefix) {
    if (system != SystemName::Windows) {
        if (!absolute.starts_with(prefix)) return std::nullopt;
        return absolute.substr(prefix.size());
    }
    size_t at = 0;
    size_t prefix_at = 0;
    while (prefix_at < prefix.size()) {
        size_t prefix_end = prefix.find('/', prefix_at);
        size_t end = absolute.find('/', at);
        if (end == std::string_view::npos) return std::nullopt;
        if (text::lower(prefix.substr(prefix_at, prefix_end - prefix_at)) != text::lower(absolute.substr(at, end - at)))
            return std::nullopt;
        prefix_at = prefix_end + 1;
        at = end + 1;
    }
    return absolute.substr(at);
}

}  // namespace

std::string change_letter(std::string_view status_code) {
    if (status_code.find('?') != std::string_view::npos) return "U";
    if (status_code.find('A') != std::string_view::npos) return "A";
    if (status_code.find('D') != std::string_view::npos) return "D";
    return "M";
}

ChangeMarks read_change_marks(SystemName system, std::string_view status_output, std::string_view top_folder_output,
                              std::string_view listed_folder) {
    const std::string top_folder = with_trailing_slash(to_forward_slashes(std::string(text::trim(top_folder_output))));
    const std::string listed_prefix = with_trailing_slash(to_forward_slashes(std::string(listed_folder)));

    ChangeMarks marks;
    for (std::string_view line : text::split_lines(status_output)) {
        if (text::code_point_count(line) <= 3) continue;
        std::string absolute = to_forward_slashes(top_folder + std::string(text::trim(status_path(line))));
        std::optional<std::string_view> below_listed = below_prefix(system, absolute, listed_prefix);
        if (!below_listed) continue;
        std::string_view below = *below_listed;
        std::string_view name = below.substr(0, below.find('/'));
        if (name.empty() || name == "." || name == "..") continue;
        marks[std::string(name)] = change_letter(text::first_code_points(line, 2));
    }
    return marks;
}

}  // namespace orindel
