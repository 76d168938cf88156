/*
 * Applies the text rules of Windows paths without touching the file system. drive_of finds a
 * leading "C:" or "\\server\share", and the other functions split what follows on either
 * separator. resolve_text picks the drive and root from the path or the base folder, joins them,
 * and has normalise fold the components into backslash-separated form. is_same_or_inside compares
 * drives and components after lower-casing each.
 */
#include "app/platform/windows_path.h"

#include <vector>

#include "app/platform/text.h"

namespace orindel::windows_path {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Folds "." and ".." and separators of the part after the drive.
std::string normalise(std::string_view drive, std::string_view rest) {
    // A leading separator decides what an unmatched ".." does: in a rooted path it is dropped,
    // since nothing lies above the root, while in a relative path it is kept.
    bool rooted = !rest.empty() && is_separator(rest.front());
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The "<=" visits the empty part after a trailing separator and handles an empty rest; empty
    // parts are skipped, which folds repeated and trailing separators.
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            // Example: rooted "\a\..\..\b" pushes a, pops it for the first "..", drops the second
            // ".." with nothing left to pop, then pushes b, giving "\b"; relative "..\..\x" keeps
            // both and gives "..\..\x".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (char c : drive) out.push_back(c == '/' ? '\\' : c);
    if (rooted) out.push_back('\\');
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('\\');
        out.append(parts[i]);
    }
    // A relative text that folds to nothing, such as "a\..", becomes "." rather than an empty
    // path.
    if (out.empty()) out = ".";
    return out;
}

}  // namespace

bool same_drive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]) && !(is_separator(a[i]) && is_separator(b[i]))) return false;
    return true;
}

std::string_view drive_of(std::string_view path) {
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') return path.substr(0, 2);
    // Exactly two leading separators begin a share; a third, as in "\\\x", means no drive.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]) &&
        !(path.size() >= 3 && is_separator(path[2]))) {
        // \\server\share: the drive runs to the separator after the share name.
        size_t server_end = 2;
        while (server_end < path.size() && !is_separator(path[server_end])) ++server_end;
        // Without a separator after the server name, or with an empty server name, there is no
        // share and so no drive.
        if (server_end >= path.size() || server_end == 2) return {};
        size_t share_end = server_end + 1;
        while (share_end < path.size() && !is_separator(path[share_end])) ++share_end;
        // An empty share name, as in "\\srv\\x", also gives no drive.
        if (share_end == server_end + 1) return {};
        return path.substr(0, share_end);
    }
    return {};
}

bool is_absolute(std::string_view path) {
    std::string_view drive = drive_of(path);
    if (drive.empty()) return false;
    std::string_view rest = path.substr(drive.size());
    return !rest.empty() && is_separator(rest.front());
}

std::string resolve_text(std::string_view base_dir, std::string_view path) {
    if (path.empty()) return std::string(base_dir);
    std::string_view base_drive = drive_of(base_dir);
    std::string_view drive = drive_of(path);
    std::string_view rest = path.substr(drive.size());
    bool rooted = !rest.empty() && is_separator(rest.front());
    // Four cases, for a base "C:\work": "D:\x" stays on its own drive and root; "\tmp" takes the
    // base's drive, giving "C:\tmp"; "D:x" on another drive is taken from that drive's root,
    // giving "D:\x"; anything else joins the base, so "x\..\y" gives "C:\work\y".
    if (!drive.empty() && rooted) return normalise(drive, rest);
    if (drive.empty() && rooted) return normalise(base_drive, rest);
    if (!drive.empty() && !same_drive(drive, base_drive)) return normalise(drive, "\\" + std::string(rest));
    // Reached for a path without drive and root, or one like "C:x" on the base's own drive, whose
    // rest is then joined to the base folder.
    std::string joined(base_dir.substr(base_drive.size()));
    joined.push_back('\\');
    joined.append(rest);
    return normalise(base_drive, joined);
}

bool has_dot_component(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !is_separator(path[end])) ++end;
        std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

bool is_same_or_inside(std::string_view path, std::string_view folder) {
    std::string_view path_drive = drive_of(path);
    std::string_view folder_drive = drive_of(folder);
    // A path without drive is never inside; drives are compared after lower-casing.
    if (path_drive.empty() || text::lower(path_drive) != text::lower(folder_drive)) return false;
    std::vector<std::string> path_parts = components_after_drive(path);
    std::vector<std::string> folder_parts = components_after_drive(folder);
    // Whole components are compared, only as many as the folder has, so "C:\a\b" lies inside
    // "C:\a" but "C:\ab" does not.
    if (folder_parts.size() > path_parts.size()) return false;
    for (size_t i = 0; i < folder_parts.size(); ++i)
        if (text::lower(path_parts[i]) != text::lower(folder_parts[i])) return false;
    return true;
}

std::vector<std::string> components_after_drive(std::string_view path) {
    std::vector<std::string> parts;
    std::string_view rest = path.substr(drive_of(path).size());
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        // Empty parts are skipped, so the root separator and repeated separators add no component.
        if (end > start) parts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace orindel::windows_path
