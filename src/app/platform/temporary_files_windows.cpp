/*
 * Windows side of the temporary-file rules: a cleaner that deletes a target's abandoned
 * temporaries, and the claim a writer makes on a fresh one. Both rest on a non-blocking exclusive
 * lock that only a live writer holds. Both also decide whether a handle and a name lead to the
 * same file by comparing volume serial numbers and file indexes.
 */
#include "app/platform/temporary_files.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "app/platform/files.h"
#include "app/platform/folder_listing.h"
#include "app/platform/path_text.h"
#include "app/platform/windows_file_info.h"

namespace orindel::files {

namespace {

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

void remove_stale_temporaries_of(const std::string& target) {
    const std::string folder = parent_folder_text(target);
    std::vector<std::string> candidates;
    list_folder(folder, FolderLink::Follow, [&](const ListedEntry& entry) {
        if (entry.kind == ListedKind::Other && is_temporary_name_of(entry.name, target))
            candidates.emplace_back(entry.name);
    });
    // Each candidate is opened with every sharing flag, so the open succeeds even while a live
    // writer has the file open and the lock test decides. FILE_FLAG_OPEN_REPARSE_POINT opens a
    // link at that name as itself rather than what it leads to.
    for (const std::string& name : candidates) {
        // Opened with the right to delete, so that the file removed is the
        // one found unlocked, whatever happens to its name meanwhile.
        HANDLE handle = ::CreateFileW(native_path(join_path(folder, name)).c_str(), DELETE | GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        FileHandle file(reinterpret_cast<FileHandle::Native>(handle));
        if (!file.is_open()) continue;
        std::optional<FollowedInfo> info = followed_info(handle);
        if (!info || !info->is_regular()) continue;
        // A lock that cannot be had means its writer is still at work.
        std::error_code ignored;
        if (lock_exclusively(file, false, ignored) != LockResult::Taken) continue;
        // Marking the open handle for deletion removes the file once its handles close; any
        // failure here is left as it is.
        FILE_DISPOSITION_INFO remove{TRUE};
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
    }
}

bool claim_temporary(const FileHandle& file, const std::string& path) {
    std::error_code ignored;
    // Only Busy gives the file up; any other lock result falls through to the name check.
    if (lock_exclusively(file, false, ignored) == LockResult::Busy) return false;
    std::optional<FollowedInfo> opened = followed_info(reinterpret_cast<HANDLE>(file.native()));
    std::optional<EntryAttributes> entry = entry_attributes(path);
    if (!opened || !entry || entry->is_link()) return false;
    std::optional<FollowedInfo> named = followed_info(path);
    return named && same_file(opened->info, named->info);
}

}  // namespace orindel::files
