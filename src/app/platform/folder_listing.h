#pragma once
// The entries of one folder, as the system lists them (unsorted): readdir on
// POSIX, FindFirstFileExW on Windows. The walk over a project, the folder
// listing and the cleaner of temporary files share it.
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace orindel::files {

enum class ListedKind {
    Folder,  // a folder itself
    Link,    // a symbolic link (on Windows: a symbolic-link or junction reparse point)
    Other,   // a regular file, a pipe, a device...
};

struct ListedEntry {
    std::string_view name;  // valid during the visit
    ListedKind kind = ListedKind::Other;
    // For a link: whether it leads to a folder (false when dangling).
    bool link_leads_to_folder = false;
};

enum class FolderLink { Follow, Refuse };

// Visits every entry of `folder` but "." and "..". With FolderLink::Refuse a
// link at `folder` itself is not listed (an error). Returns the error that
// stopped the listing, none when every entry was visited.
std::error_code list_folder(const std::string& folder, FolderLink link_at_folder,
                            const std::function<void(const ListedEntry&)>& visit);

}  // namespace orindel::files
