#pragma once
// Writing a whole file so that a failure never leaves a half-written one.
#include <string>
#include <string_view>

namespace orindel {

// Creates or replaces the file at `path` with `bytes`: they go into a new
// file beside it, which is then renamed over `path` in one step. On any
// failure the new file is removed, whatever was at `path` stays as it was,
// and OsError is thrown naming `path`. The folder is never created; a missing
// folder fails with ENOENT. A new file gets the usual mode (0666 less umask).
void write_file_replacing(const std::string& path, std::string_view bytes);

}  // namespace orindel
