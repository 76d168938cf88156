// Path resolution on Windows: the text is folded first (windows_path.h:
// either separator, ".." applied to the text, a rooted path without drive on
// the base's drive), then the symbolic links and junctions that exist along
// it are followed from the drive down; a link's target is folded against the
// folder that holds the link, as the system does.
#include "app/platform/path_resolution.h"

#include <optional>
#include <vector>

#include "app/platform/files.h"
#include "app/platform/windows_path.h"

namespace orindel::path_resolution {

namespace {

constexpr int MAX_LINK_DEPTH = 40;

// A junction's target may come in the object manager's form.
std::string without_object_prefix(std::string target) {
    if (target.rfind("\\??\\", 0) == 0 || target.rfind("\\\\?\\", 0) == 0) target.erase(0, 4);
    if (target.rfind("UNC\\", 0) == 0) target.replace(0, 4, "\\\\");
    return target;
}

std::string joined(std::string folder, std::string_view name) {
    if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
    folder.append(name);
    return folder;
}

// `folded` (absolute, folded) with every link along it followed, as far as
// it exists; past MAX_LINK_DEPTH links the rest is kept as written.
std::string follow_links(const std::string& folded, int depth) {
    std::string drive(windows_path::drive_of(folded));
    std::vector<std::string> parts = windows_path::components_after_drive(folded);
    std::string resolved = drive + "\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string here = joined(resolved, parts[i]);
        std::optional<std::string> target = files::link_target(here);
        if (!target || depth >= MAX_LINK_DEPTH) {
            resolved = std::move(here);
            continue;
        }
        std::string next = windows_path::resolve_text(resolved, without_object_prefix(*target));
        for (size_t j = i + 1; j < parts.size(); ++j) next = joined(std::move(next), parts[j]);
        return follow_links(next, depth + 1);
    }
    return resolved;
}

}  // namespace

std::string resolve_existing_links(std::string_view absolute_path) {
    return follow_links(windows_path::resolve_text("", absolute_path), 0);
}

std::string resolve_under(std::string_view base_dir, std::string_view path) {
    if (path.empty()) return std::string(base_dir);
    return follow_links(windows_path::resolve_text(base_dir, path), 0);
}

std::string entry_path(std::string_view base_dir, std::string_view path) {
    std::vector<std::string> written = windows_path::components_after_drive(path);
    std::string folded = windows_path::resolve_text(base_dir, path);
    std::vector<std::string> parts = windows_path::components_after_drive(folded);
    if (path.empty() || written.empty() || written.back() == "." || written.back() == ".." || parts.empty())
        return resolve_under(base_dir, path);
    std::string folder = std::string(windows_path::drive_of(folded)) + "\\";
    for (size_t i = 0; i + 1 < parts.size(); ++i) folder = joined(std::move(folder), parts[i]);
    return joined(follow_links(folder, 0), parts.back());
}

bool has_dot_component(std::string_view path) { return windows_path::has_dot_component(path); }

bool is_same_or_inside(std::string_view path, std::string_view folder) {
    return windows_path::is_same_or_inside(path, folder);
}

}  // namespace orindel::path_resolution
