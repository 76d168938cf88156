#pragma once
// The program's own temporary files, made beside a file while it is saved
// (atomic_file.h).
//
// A named temporary file is called ".NAME.0123456789abcdef.tmp": the target's
// name (cut to 100 bytes on a UTF-8 boundary) and 16 random lower-case hex
// digits. Its writer holds an exclusive lock (lock_exclusively, file_handle.h:
// flock on POSIX, LockFileEx on Windows) on it for as long as it needs
// the name, so a temporary file nobody holds a lock on belongs to a writer
// that is gone (a crash, SIGKILL, a power cut): the next save of the same
// target removes it. Listings of folders leave such names out.
#include <string>
#include <string_view>

#include "app/platform/file_handle.h"

namespace orindel::files {

// A fresh temporary path beside `target`.
std::string temporary_path_for(const std::string& target);

// Whether `name` has the shape of one of the program's temporary names.
bool is_own_temporary_name(std::string_view name);

// Whether `name` is one of the temporary names of `target`.
bool is_temporary_name_of(std::string_view name, const std::string& target);

// Removes the temporary files of `target` whose writers are gone. Best
// effort: what cannot be listed, opened or removed is left as it is.
void remove_stale_temporaries_of(const std::string& target);

// Takes the writer's lock on a temporary file just opened at `path`, and
// checks that the name still leads to it (a cleaner that found it unlocked
// a moment before may have removed it). False when the caller must give this
// file up and make another.
bool claim_temporary(const FileHandle& file, const std::string& path);

}  // namespace orindel::files
