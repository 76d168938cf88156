#pragma once
// What the Windows halves of the file layer look up about an entry (Windows
// builds only).
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orindel::files {

// The path as the wide text of the system calls.
std::wstring native_path(const std::string& path);

// Whether the attributes and reparse tag of an entry make it a link: a
// symbolic link or a junction (mount point). Other reparse points (cloud
// placeholders, deduplicated files) are what their attributes say.
bool is_link_reparse_point(DWORD attributes, DWORD reparse_tag);

// The entry itself, its link not followed: its attributes and reparse tag.
struct EntryAttributes {
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
    bool is_link() const { return is_link_reparse_point(attributes, reparse_tag); }
};
std::optional<EntryAttributes> entry_attributes(const std::string& path);

// What a link at `path` leads to (or the entry itself), looked at through a
// handle: attributes, size, times, link count, volume and file index. `type`
// is GetFileType's answer (FILE_TYPE_DISK for a file or folder).
struct FollowedInfo {
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = FILE_TYPE_UNKNOWN;
    bool is_folder() const { return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool is_regular() const { return !is_folder() && type == FILE_TYPE_DISK; }
};
std::optional<FollowedInfo> followed_info(const std::string& path);
std::optional<FollowedInfo> followed_info(HANDLE handle);

// FILETIME (100 ns since 1601) as nanoseconds since 1970, and back.
std::int64_t unix_nanoseconds(const FILETIME& time);

}  // namespace orindel::files
