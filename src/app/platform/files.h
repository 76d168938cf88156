#pragma once
// Whole-file reading and writing for the files the program owns (config.ini,
// the model lists, the container registry).
//
// Contract of replace_file: the file at `path` holds either its old bytes or
// all of the new ones, never a mixture or a truncated text. The new bytes go
// to a temporary file beside the target, are flushed to the disk and then
// renamed over the target in one step; on failure the temporary file is
// removed and the target is untouched. A symbolic link at `path` is followed,
// so the link stays and its target is replaced.
//
// Failures are std::system_error whose message names the path and the
// system's reason, never the bytes: config.ini holds API keys.
#include <filesystem>
#include <string>
#include <string_view>

namespace orindel::files {

enum class FileAccess {
    Keep,       // the mode of the file replaced; a new file gets the usual mode (umask applies)
    OwnerOnly,  // readable and writable by the owner only (0600), whatever was there
};

void replace_file(const std::filesystem::path& path, std::string_view bytes,
                  FileAccess access = FileAccess::Keep);

// The bytes of the file at `path`; throws std::system_error (a folder in its
// place included).
std::string read_whole_file(const std::filesystem::path& path);

}  // namespace orindel::files
