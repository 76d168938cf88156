#pragma once
// File-system operations that never lose or silently replace data. Whole
// files are written by the one atomic writer, atomic_file.h.
//
// Every failure is thrown as std::system_error whose what() names the path
// and gives the system's own reason ("cannot open '/x/a.txt': Permission
// denied", "cannot open 'C:\x\a.txt': Access is denied"). Its code() is
// the system's error (system_error_code.h): compare it with std::errc values,
// which hold on both systems. Paths are absolute native paths in UTF-8; none
// of these functions resolve links or create folders unless they say so. On
// Windows a link is a reparse point of the symbolic link or junction kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/platform/file_handle.h"

namespace orindel::files {

// The form of every failure here: std::system_error with the system's error
// and "{action} '{path}'" before the system's reason.
[[noreturn]] void throw_file_error(const std::error_code& error, std::string_view action, const std::string& path);
// The same for a failure the program finds itself (an errno value: EEXIST...).
[[noreturn]] void throw_file_error(int error, std::string_view action, const std::string& path);

// Kind probes. They never fail: an entry that cannot be looked at counts as
// not there.
bool exists_following_links(const std::string& path);  // anything a link leads to, or no link
bool anything_at(const std::string& path);             // any entry, a dangling link included
bool is_link(const std::string& path);                 // a symbolic link itself
bool is_folder(const std::string& path);               // a folder, or a link to one
bool is_regular_file(const std::string& path);         // a regular file, or a link to one
// Whether the file at `path` is marked read-only or this account may not
// write it; false when that cannot be told (the write then says what is
// wrong). A file marked read-only counts even for an account that could
// write it anyway, as it does for every editor.
bool is_read_only(const std::string& path);

// What is at `path` with links followed, in one look (so that a caller that
// tells files from folders sees one state of the entry).
enum class EntryKind { Missing, Folder, RegularFile, Other };
EntryKind kind_of(const std::string& path);

// The text of the symbolic link at `path`, or nothing when `path` is not a
// link (or cannot be read).
std::optional<std::string> link_target(const std::string& path);

// What a cache needs to tell two versions of a regular file apart (links
// followed); nothing when `path` is not a regular file.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;  // nanoseconds since 1970-01-01 UTC
};
std::optional<FileStamp> regular_file_stamp(const std::string& path);

// A file opened for reading, with its size at the moment it was opened.
struct OpenedFile {
    FileHandle handle;
    std::int64_t size = 0;
    bool regular = true;  // false for a pipe or a device (open_without_waiting)
};
OpenedFile open_for_reading(const std::string& path);

// Opens `path` for reading without waiting (a named pipe cannot hold the
// caller up) and without taking a terminal as the controlling one; anything
// but a folder opens, `regular` tells what it is. Nothing open, and `error`
// set, on failure.
OpenedFile open_without_waiting(const std::string& path, std::error_code& error);

// The size of what is at `path`, links followed; nothing, with `error` set,
// when it cannot be looked at.
std::optional<std::int64_t> entry_size(const std::string& path, std::error_code& error);

// Opens the existing file at `path` for reading and writing, as a rewrite in
// place needs; `change_permissions` when make_owner_only() follows.
FileHandle open_for_update(const std::string& path, bool change_permissions = false);

// Opens the file at `path` for writing at its end, creating it owner-only
// (file_handle.h, make_owner_only) or making an existing one so, emptied
// first when `empty_first`. Not open on failure: for the error log, which
// has nowhere to report one.
FileHandle open_owner_only_for_appending(const std::string& path, bool empty_first);

// Removes the file (not a folder) at `path`; its error, none when done.
std::error_code remove_file(const std::string& path);

// Flushes the folder's entries to disk where the system allows it (best
// effort: a rename has happened by then).
void sync_folder(const std::string& folder);

// The whole contents of the file at `path`.
std::string read_file_bytes(const std::string& path);

// The text of the UTF-8 file at `path`, with CR LF and a lone CR turned into
// LF. A file that is not valid UTF-8 throws std::runtime_error with the
// decoder's description of the first invalid byte.
std::string read_text_strictly(const std::string& path);

// Renames `from` to `to` in one system call (renameat2 with
// RENAME_NOREPLACE; MoveFileExW without MOVEFILE_REPLACE_EXISTING); fails
// with EEXIST when anything already exists at `to`, even an entry that
// appeared a moment ago, and with EXDEV across file systems. Files and folders alike.
void rename_no_replace(const std::string& from, const std::string& to);

// Creates the folder at `path` and the missing folders above it. Fails with
// EEXIST when anything is already at `path`, even a folder made a moment ago
// by someone else.
void create_new_folder(const std::string& path);

// Creates the folder at `path` and the missing folders above it; a folder
// already there is fine.
void create_folders(const std::string& path);

// Creates an empty file at `path` (EEXIST when any entry, a dangling link
// included, is already there). The folder that holds it must exist.
void create_empty_file(const std::string& path);

// Copies the regular file `source` to `target`, which must not exist: the
// contents, then the permission bits (on Windows: the read-only attribute)
// and the access and modification times.
// Returns false, with nothing changed, when an entry already exists at
// `target`. A copy that fails part-way is removed again before the error is
// thrown, so no half-written file stays behind.
bool copy_file_no_replace(const std::string& source, const std::string& target);

// Removes the entry at `path` without following a link at `path` or below
// it: a link is removed as a link, a folder with everything in it (the links
// inside removed as links). A folder removal that fails part-way leaves
// removed what was removed.
void remove_entry(const std::string& path);

}  // namespace orindel::files
