/*
 * Builds paths and copy names from text alone, without touching the file system. form_new_path
 * splits the folder and the name into drive and rest and joins them by the system's rules. It then
 * rebuilds the rest from its components, dropping "." and resolving "..", and puts the drive and
 * one leading separator in front. split_extension and numbered_name derive a copy name such as
 * report(1).txt.
 */
#include "app/services/file_management/entry_names.h"

#include <vector>

#include "app/platform/windows_path.h"

namespace orindel {

namespace {

struct SplitPath {
    std::string drive;  // "C:" or "\\server\share" on Windows; always empty elsewhere
    std::string rest;
};

bool is_separator(SystemName system, char c) { return c == '/' || (system == SystemName::Windows && c == '\\'); }

SplitPath split_drive(SystemName system, std::string_view path) {
    std::string_view drive = system == SystemName::Windows ? windows_path::drive_of(path) : std::string_view();
    return {std::string(drive), std::string(path.substr(drive.size()))};
}

// The system's path joining: an absolute second part replaces the first (on
// Windows keeping the first part's drive when it names none), a part on
// another drive replaces it too, anything else is appended.
SplitPath join(SystemName system, std::string_view folder, std::string_view name) {
    SplitPath result = split_drive(system, folder);
    SplitPath added = split_drive(system, name);
    // A name whose rest starts with a separator replaces the folder's rest. On Windows a name
    // without a drive keeps the folder's drive: folder "C:\a" and name "\b" give "C:\b".
    if (!added.rest.empty() && is_separator(system, added.rest.front())) {
        if (!added.drive.empty()) result.drive = added.drive;
        result.rest = added.rest;
        return result;
    }
    // A relative name on a drive that same_drive does not match, such as "D:x" after "C:\a",
    // replaces the folder entirely.
    if (!added.drive.empty() && !windows_path::same_drive(added.drive, result.drive)) return added;
    if (!added.drive.empty()) result.drive = added.drive;
    // A '/' is added when the folder does not already end in a separator; the component pass below
    // rewrites it in the system's form.
    if (!result.rest.empty() && !is_separator(system, result.rest.back())) result.rest.push_back('/');
    result.rest += added.rest;
    return result;
}

}  // namespace

std::string form_new_path(SystemName system, std::string_view folder, std::string_view name) {
    SplitPath joined = join(system, folder, name);
    std::vector<std::string_view> parts;
    std::string_view rest = joined.rest;
    size_t start = 0;
    // Using <= lets the last part be read, even an empty one after a trailing separator; empty
    // parts are skipped.
    while (start <= rest.size()) {
        size_t end = start;
        while (end < rest.size() && !is_separator(system, rest[end])) ++end;
        std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            // A ".." at the top is dropped, so the path never climbs above its root: "/a/../.."
            // gives "/".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    const char separator = system == SystemName::Windows ? '\\' : '/';
    std::string drive = joined.drive;
    // Only a Windows drive can be non-empty; a UNC drive written with '/' gets backslashes.
    for (char& c : drive)
        if (c == '/') c = '\\';
    std::string path = drive;
    // The separator is written even when there are no parts, so the folder's root comes out as "/"
    // or "C:\".
    path.push_back(separator);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) path.push_back(separator);
        path.append(parts[i]);
    }
    return path;
}

NameParts split_extension(std::string_view file_name) {
    size_t dot = file_name.rfind('.');
    size_t first_other = file_name.find_first_not_of('.');
    // No extension when there is no dot, when the name is all dots, or when only dots stand before
    // the last dot: ".env" has first_other 1, which is after dot 0.
    if (dot == std::string_view::npos || first_other == std::string_view::npos || first_other > dot)
        return {std::string(file_name), ""};
    return {std::string(file_name.substr(0, dot)), std::string(file_name.substr(dot))};
}

std::string numbered_name(std::string_view file_name, int n) {
    NameParts parts = split_extension(file_name);
    return parts.stem + "(" + std::to_string(n) + ")" + parts.extension;
}

}  // namespace orindel
