#pragma once
// File-system operations that never lose or silently replace data. Whole
// files are written by the one atomic writer, atomic_file.h.
//
// Every failure is thrown as std::system_error whose what() names the path
// and gives the system's own reason ("cannot open '/x/a.txt': Permission
// denied"). Paths are absolute native paths; none of these functions resolve
// links or create folders unless they say so.
#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/file_descriptor.h"

namespace orindel::files {

// The form of every failure here: std::system_error with the errno and
// "{action} '{path}'" before the system's reason.
[[noreturn]] void throw_file_error(int error, std::string_view action, const std::string& path);

// Kind probes. They never fail: an entry that cannot be looked at counts as
// not there.
bool exists_following_links(const std::string& path);  // anything a link leads to, or no link
bool anything_at(const std::string& path);             // any entry, a dangling link included
bool is_link(const std::string& path);                 // a symbolic link itself
bool is_folder(const std::string& path);               // a folder, or a link to one
bool is_regular_file(const std::string& path);         // a regular file, or a link to one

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
    off_t size = 0;
    timespec modified{};
};
std::optional<FileStamp> regular_file_stamp(const std::string& path);

// A file opened for reading, with its size at the moment it was opened.
struct OpenedFile {
    FileDescriptor descriptor;
    off_t size = 0;
};
OpenedFile open_for_reading(const std::string& path);

// The whole contents of the file at `path`.
std::string read_file_bytes(const std::string& path);

// The text of the UTF-8 file at `path`, with CR LF and a lone CR turned into
// LF. A file that is not valid UTF-8 throws std::runtime_error with the
// decoder's description of the first invalid byte.
std::string read_text_strictly(const std::string& path);

// Renames `from` to `to` in one system call; fails with EEXIST when anything
// already exists at `to`, even an entry that appeared a moment ago, and with
// EXDEV across file systems. Files and folders alike.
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
// contents, then the permission bits and the access and modification times.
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
