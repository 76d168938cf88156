#pragma once
// The one writer of whole files: every file the program owns (config.ini, the
// model lists, the container registry), every file it saves for the user and
// the export go through AtomicFile, so a failure at any point leaves the
// former contents whole and no temporary file behind.
//
// Contract:
// - The new contents go piece by piece into a new file beside the target: an
//   unnamed one (O_TMPFILE) where the file system can make one, so that a
//   process killed while writing leaves nothing behind, else a hidden named
//   one (temporary_files.h), of which such a process leaves one that the
//   next save of the target removes. commit() flushes the contents to disk
//   (fsync), gives the file the target's permission bits and owner, gives an
//   unnamed file a temporary name, renames it over the target in one step
//   and flushes the folder, so once commit() returns the contents are on
//   disk. Until then the target keeps what it held; an AtomicFile that goes
//   away uncommitted removes its new file.
// - On Windows the new file is always a named one; commit() flushes it
//   (FlushFileBuffers) and puts it in place with ReplaceFileW, which keeps
//   the target's attributes and security, or with MoveFileExW for a new
//   target. A target that another program holds open without sharing its
//   removal cannot be replaced: the save fails and the target keeps what it
//   held.
// - A link at the target is followed: the file it leads to is replaced.
// - Some files cannot be swapped for a new one without changing more than
//   their contents, and are rewritten in place instead, at commit(): a file
//   with several hard links (every name must keep seeing the new contents), a
//   file whose owner this process cannot give to a new file, and a writable
//   file in a folder where no new file may be made. Their new contents are
//   held in memory until then; space is reserved first, and should the write
//   still fail, the former contents are written back before the error. The
//   former contents also wait on disk while the file is rewritten
//   (former_copy.h), so a process killed half-way never leaves it torn.
// - A folder or other non-regular entry at the target is refused (EISDIR,
//   EINVAL); the folder that holds the target is never created (ENOENT).
// - Failures are std::system_error whose what() names the target and gives
//   the system's reason ("cannot write '/x/a.txt': No space left on device");
//   code() holds the system's error (system_error_code.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "app/platform/file_handle.h"

namespace orindel::files {

struct AtomicWriteOptions {
    // Whether the file is private to its owner (config.ini and the like):
    // mode 0600 on POSIX, a protected DACL granting the current user alone on
    // Windows. Otherwise an existing file keeps its own permissions and a new
    // file gets the ones any program's new file gets (0666 less the umask; the
    // folder's inherited ACL).
    bool owner_only = false;
    // Whether a rewrite in place reserves the space for the new contents
    // first. Turned off only to exercise the write-back on its own, as on a
    // file system that cannot reserve.
    bool reserve_space = true;
    // Whether the new file starts unnamed where the file system allows it.
    // Turned off only to exercise the named temporary file on its own, as on
    // a file system without unnamed files.
    bool unnamed_temporary = true;
};

class AtomicFile {
public:
    explicit AtomicFile(const std::string& path, const AtomicWriteOptions& options = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends to the new contents (buffered).
    void write(std::string_view bytes);

    // Puts the new contents in place of the target, durably. Call once.
    void commit();

private:
    // Each system's half (atomic_file_posix.cpp, atomic_file_windows.cpp).
    std::error_code open_unnamed(std::uint32_t mode);
    std::error_code open_named(std::uint32_t mode);
    void give_name();
    void replace_target();
    void discard();

    void flush();
    void write_out(std::string_view bytes);
    [[noreturn]] void give_up(const std::error_code& error, std::string_view action);

    std::string path_;  // the file behind a link at the requested path
    AtomicWriteOptions options_;
    bool in_place_ = false;
    bool existed_ = false;
    bool set_mode_ = false;          // POSIX: whether final_mode_ is given at commit
    std::uint32_t final_mode_ = 0;   // POSIX permission bits
    std::string temporary_;  // empty while the new file has no name
    FileHandle file_;
    std::string pending_;
    std::int64_t written_ = 0;
};

// The rewrite in place of the file at `path` (the contract above), shared by
// both systems.
void rewrite_in_place(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options);

// The whole file in one call.
void write_file_atomically(const std::string& path, std::string_view bytes,
                           const AtomicWriteOptions& options = {});

}  // namespace orindel::files
