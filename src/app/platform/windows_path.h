#pragma once
// The text rules of Windows paths, as pure functions so that they can be
// tested on any system: which paths are absolute, how a relative path joins
// the base folder, and how "." and ".." and separators are folded. On Windows
// ".." is applied to the text before links are followed.
#include <string>
#include <string_view>

namespace orindel::windows_path {

// "C:" or "\\server\share" at the start of `path` ("" when none).
std::string_view drive_of(std::string_view path);

// Whether two drives are the same: letters in any case, either separator.
bool same_drive(std::string_view a, std::string_view b);

// Both a drive (or share) and a root: C:\work, C:/work, \\server\share\x.
bool is_absolute(std::string_view path);

// `path` joined with `base_dir` when relative (a rooted path without drive is
// taken on the base's drive), with "/" turned into "\", "." removed, ".."
// applied, repeated and trailing separators removed.
std::string resolve_text(std::string_view base_dir, std::string_view path);

}  // namespace orindel::windows_path
