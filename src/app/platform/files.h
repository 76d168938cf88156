#pragma once
// File-system operations that never lose or silently replace data.
//
// Every failure is thrown as std::system_error whose what() names the path
// and gives the system's own reason ("cannot open '/x/a.txt': Permission
// denied"). Paths are absolute native paths; none of these functions resolve
// links or create folders unless they say so.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace orindel::files {

struct AtomicWriteOptions {
    // Permission bits the file gets. By default an existing file keeps its
    // own and a new file gets 0666 less the process's umask.
    std::optional<mode_t> mode;
    // Whether a rewrite in place reserves the space for the new contents
    // first. Turned off only to exercise the write-back on its own, as on a
    // file system that cannot reserve.
    bool reserve_space = true;
};

// Replaces the contents of the regular file at `path` (or creates it) with
// `bytes` so that a failure at any point leaves the former contents whole:
// the bytes go into a new file beside it, are flushed to disk, and that file
// is renamed into place, with the former file's permission bits and owner.
//
// Some files cannot be swapped for a new one without changing more than
// their contents, and are rewritten in place instead: a file with several
// hard links (every name must keep seeing the new contents, and a rename
// would leave the other names on the old file), a file whose owner this
// process cannot give to a new file, and a writable file in a folder where
// no new file may be made. Space for the new contents is reserved first, and
// should the write still fail, the former contents are written back before
// the error is thrown.
//
// A link at `path` is followed: the file it leads to is replaced.
// A folder or other non-regular entry at `path` is refused (EISDIR, EINVAL).
void write_file_atomically(const std::string& path, std::string_view bytes,
                           const AtomicWriteOptions& options = {});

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
