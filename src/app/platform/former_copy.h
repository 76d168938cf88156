#pragma once
// A file's former contents, kept on disk while the file is rewritten in place
// (atomic_file.h: files with several hard links, and files in folders that
// refuse a new file), so that a process killed in the middle of the rewrite
// never leaves the file torn.
//
// The protocol, always under the writers' exclusive lock on the target itself
// (lock_exclusively, file_handle.h):
// 1. a leftover copy from an earlier rewrite is a crash's trace: its contents
//    are written back into the target (in place, so every link sees them)
//    and the copy is removed;
// 2. the former contents go into a new copy, complete and synced before its
//    name appears (atomic_file.h), and its folder is synced;
// 3. the target is rewritten and synced;
// 4. the copy is removed.
// A load of the target runs step 1 first, so nobody ever reads a torn file
// through the program.
//
// The copy is named after the file itself (device and inode), not after one
// of its names, which may lie in different folders: it lies in the program's
// own folder, set at start, where a load or save through any name finds it;
// without one (a program that set none), beside the name being written.
#include <string>
#include <string_view>

#include "app/platform/file_handle.h"

namespace orindel::files {

// The folder for the copies. Empty: each copy lies beside the name being
// written.
void set_former_copy_fallback_folder(std::string folder);

// Whether `name` is the name of a copy lying beside a file (listings leave it out).
bool is_former_copy_name(std::string_view name);

// Step 1 alone, for a reader: puts back the former contents of `path` when an
// interrupted rewrite left a copy. Returns whether it did. Throws
// std::system_error when a copy exists but cannot be put back.
bool restore_interrupted_rewrite(const std::string& path);

// Step 1 for a writer that holds `file`, open for reading and writing on
// `path`, with its exclusive lock taken.
bool restore_from_former_copy(const FileHandle& file, const std::string& path);

// Step 2 at construction, step 4 at done(). A rewrite that fails leaves the
// copy, which then holds what the file must hold, for the next load or save.
// `replacement` is what the rewrite will write: a file found to hold it
// whole later is kept as it is.
class FormerCopy {
public:
    FormerCopy(const std::string& path, std::string_view former, std::string_view replacement);
    FormerCopy(const FormerCopy&) = delete;
    FormerCopy& operator=(const FormerCopy&) = delete;
    void done();

private:
    std::string copy_;  // empty once done
};

}  // namespace orindel::files
