#pragma once
// The walk over a project folder shared by the text search and the export.
//
// Order: top-down and depth first. A folder's own files come first, in the
// order the directory listing gives them (unsorted); then each of its
// sub-folders in listing order, each with everything below it before the next
// one. A symbolic link to a folder is never entered (a link to a file is a
// file). A folder that cannot be listed is passed over without a word.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/platform/file_handle.h"

namespace orindel {

struct SourceWalkRules {
    std::span<const std::string_view> extensions;       // lower-case suffixes
    std::span<const std::string_view> skipped_folders;  // exact names
    std::string tool_folder;                            // also skipped; empty skips nothing
    bool every_extension = false;                       // every file qualifies, whatever its name
};

// One qualifying file. The views stay valid only during the visit.
struct SourceFile {
    std::string_view name;
    std::string_view path;       // the folder's path joined with the name
    std::string_view relative;   // the path below the root, "/" between names
};

// Visits every file below `root` whose name qualifies, in walk order, until
// `visit` answers false.
void walk_source_files(const std::string& root, const SourceWalkRules& rules,
                       const std::function<bool(const SourceFile&)>& visit);

// A walked file opened for reading, or why it was not.
struct OpenedSourceFile {
    enum class Failure { None, SizeUnknown, TooLarge, NotReadable };
    FileHandle file;  // open exactly when `failure` is None
    std::size_t size = 0;
    Failure failure = Failure::None;
    std::string error;  // the failure's own text (empty for TooLarge)
};

// Opens the file at `path` when it is a regular file of at most `size_limit`
// bytes (links followed). It is opened without waiting, so that a named pipe
// cannot hold the walk up, and a pipe or device is refused because it may
// never end.
OpenedSourceFile open_source_file(const std::string& path, long long size_limit);

// Whether the lower-cased `name` ends with one of `extensions`.
bool has_listed_extension(std::string_view name, std::span<const std::string_view> extensions);

}  // namespace orindel
