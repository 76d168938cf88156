/*
 * Lists a folder with FindFirstFileExW over the pattern folder\*, and tells links apart by their
 * reparse tag.
 */
#include "app/platform/folder_listing.h"

#include <windows.h>

#include "app/platform/files.h"
#include "app/platform/path_text.h"
#include "app/platform/system_error_code.h"
#include "app/platform/utf16.h"
#include "app/platform/windows_error_category.h"
#include "app/platform/windows_file_info.h"

namespace orindel::files {

std::error_code list_folder(const std::string& folder, FolderLink link_at_folder,
                            const std::function<void(const ListedEntry&)>& visit) {
    if (link_at_folder == FolderLink::Refuse) {
        std::optional<EntryAttributes> entry = entry_attributes(folder);
        // Refuse is checked up front, because the search itself would go through a link at folder.
        if (entry && entry->is_link()) return windows_error(ERROR_CANT_RESOLVE_FILENAME);
    }
    std::wstring pattern = native_path(folder);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
    pattern.push_back(L'*');
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        std::error_code error = last_system_error();
        // The root of an empty drive lists nothing at all, not even ".".
        if (error.value() == ERROR_FILE_NOT_FOUND && is_folder(folder)) return {};
        return error;
    }
    std::string name;
    std::error_code error;
    do {
        // name is reused for each entry, so the view passed to visit is valid only during that
        // call.
        name = text::utf8_from_wide(found.cFileName);
        if (name == "." || name == "..") continue;
        ListedEntry listed{name, ListedKind::Other};
        // The link test comes first, since a junction or folder link also has the folder
        // attribute; is_folder then follows the link.
        if (is_link_reparse_point(found.dwFileAttributes, found.dwReserved0)) {
            listed.kind = ListedKind::Link;
            listed.link_leads_to_folder = is_folder(join_path(folder, name));
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            listed.kind = ListedKind::Folder;
        }
        visit(listed);
    } while (::FindNextFileW(search, &found));
    // FindNextFileW ends with ERROR_NO_MORE_FILES when the listing is complete; any other last
    // error is a failure.
    if (::GetLastError() != ERROR_NO_MORE_FILES) error = last_system_error();
    ::FindClose(search);
    return error;
}

}  // namespace orindel::files
