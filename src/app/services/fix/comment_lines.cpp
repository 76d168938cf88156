#include "app/services/fix/comment_lines.h"

#include <algorithm>

#include "app/platform/text.h"

namespace orindel {

std::string file_extension(SystemName system, std::string_view filepath) {
    const std::size_t separator = filepath.find_last_of(system == SystemName::Windows ? "/\\" : "/");
    const std::string_view name = separator == std::string_view::npos ? filepath : filepath.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    // The test >= dot rejects names whose only characters before the last dot are dots, and names
    // made only of dots (npos): ".env" gives "", "a.PY" gives ".py".
    if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) return "";
    return text::lower(name.substr(dot));
}

CommentStyle comment_style(std::string_view extension) {
    auto is_one_of = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), extension) != names.end();
    };
    if (extension == ".py") return {{"#", "'''", "\"\"\""}};
    if (extension == ".php") return {{"//", "/*", "*", "#", "<!--"}};
    if (extension == ".jsp") return {{"<%--", "<!--", "//", "/*", "*"}};
    if (is_one_of({".html", ".htm", ".vue", ".xml", ".erb"})) return {{"<!--", "//", "/*", "*"}};
    if (is_one_of({".bat", ".cmd"})) return {{"::"}, true};
    if (is_one_of({".sh", ".yaml", ".yml"})) return {{"#"}};
    if (extension == ".css") return {{"/*", "*"}};
    return {{"//", "/*", "*", "#"}};
}

bool is_comment_or_empty(std::string_view line, const CommentStyle& style) {
    const std::string_view trimmed = text::trim(line);
    if (trimmed.empty()) return true;
    for (std::string_view prefix : style.prefixes)
        if (trimmed.starts_with(prefix)) return true;
    // The whole trimmed line is lowered, so "REM x", "Rem" and also "remove" count as comments.
    return style.rem && text::lower(trimmed).starts_with("rem");
}

}  // namespace orindel
