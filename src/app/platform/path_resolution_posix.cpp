// Path resolution on POSIX systems: components taken left to right, each
// link followed where it stands, so that ".." after a link leads to the
// parent of the link's target, as the system itself does.
#include "app/platform/path_resolution.h"

#include <optional>
#include <vector>

#include "app/platform/files.h"

namespace orindel::path_resolution {

namespace {

// Caps how deeply link targets are walked, so a chain or loop of links ends instead of recursing
// forever.
constexpr int MAX_LINK_DEPTH = 40;

// Empty parts from repeated or trailing slashes and "." parts are dropped, but ".." is kept:
// "/a//./b/../" gives a, b, "..".
std::vector<std::string> split_components(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

// The root is kept: "/a/b" becomes "/a", "/a" becomes "/", and "/" stays "/", so ".." at the root
// goes nowhere.
void drop_last_component(std::string& resolved) {
    size_t slash = resolved.rfind('/');
    resolved.erase(slash == 0 ? 1 : slash);
}

void append_component(std::string& resolved, std::string_view name) {
    // The root already ends in a slash, so "/" plus "a" gives "/a", not "//a".
    if (resolved.size() > 1) resolved.push_back('/');
    resolved.append(name);
}

// Walks `parts` onto `resolved` (an absolute path without trailing slash).
// Returns false when a link loop was met; the rest is then appended as written.
bool walk(std::string& resolved, const std::vector<std::string>& parts, int depth) {
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // ".." is applied to the path built so far, whose links are already followed, so it leads
        // to the parent of a link's target.
        if (part == "..") {
            drop_last_component(resolved);
            continue;
        }
        append_component(resolved, part);
        // A component is checked right after it is appended; when link_target gives no target, it
        // stays as written.
        std::optional<std::string> link = files::link_target(resolved);
        if (!link) continue;
        const std::string& target = *link;
        // Past the depth cap the link is left unresolved and the remaining components are appended
        // as written.
        if (depth >= MAX_LINK_DEPTH) {
            for (size_t j = i + 1; j < parts.size(); ++j) append_component(resolved, parts[j]);
            return false;
        }
        // Kept so that a failed nested walk can fall back to the link itself.
        std::string link_path = resolved;
        drop_last_component(resolved);
        // A relative target is walked from the folder holding the link; an absolute one restarts
        // at the root.
        if (!target.empty() && target[0] == '/') resolved = "/";
        // On failure each level in turn restores its own link path and appends its remaining
        // components, so the result keeps the outermost link unresolved.
        if (!walk(resolved, split_components(target), depth + 1)) {
            resolved = link_path;
            for (size_t j = i + 1; j < parts.size(); ++j) append_component(resolved, parts[j]);
            return false;
        }
    }
    return true;
}

}  // namespace

// The walk always starts at the root, and walk's false is not reported, so a loop just leaves part
// of the result unresolved.
std::string resolve_existing_links(std::string_view absolute_path) {
    std::string resolved = "/";
    walk(resolved, split_components(absolute_path), 0);
    return resolved;
}

std::string resolve_under(std::string_view base_dir, std::string_view path) {
    if (path.empty()) return std::string(base_dir);
    if (path.front() == '/') return resolve_existing_links(path);
    // Example: base "/srv" and "x/../y" give "/srv/x/../y", walked to "/srv/y" unless x is a link.
    std::string joined(base_dir);
    joined.push_back('/');
    joined.append(path);
    return resolve_existing_links(joined);
}

std::string entry_path(std::string_view base_dir, std::string_view path) {
    std::string absolute = path.empty() || path.front() == '/' ? std::string(path) : std::string(base_dir) + "/" + std::string(path);
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    size_t slash = absolute.rfind('/');
    std::string_view last = std::string_view(absolute).substr(slash + 1);
    // An empty path, the root (empty last part) or a final "." or ".." names a folder, so it is
    // resolved fully.
    if (path.empty() || last.empty() || last == "." || last == "..") return resolve_under(base_dir, path);
    // Only the folder part has its links followed; for "/a" the folder text is empty and resolves
    // to "/", giving "/a".
    std::string folder = resolve_existing_links(absolute.substr(0, slash));
    if (folder.size() > 1) folder.push_back('/');
    return folder + std::string(last);
}

// Works on the text as written: "a/./b" counts, ".x" and "a..b" do not.
bool has_dot_component(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

bool is_same_or_inside(std::string_view path, std::string_view folder) {
    if (folder == "/") return !path.empty() && path.front() == '/';
    // Both are expected without a trailing slash; the byte after the prefix must be '/' or the
    // end, so "/ab" is not inside "/a".
    if (path.substr(0, folder.size()) != folder) return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

}  // namespace orindel::path_resolution
