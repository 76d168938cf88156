#pragma once
// The text rules of Windows paths, as pure functions so that they can be
// tested on any system: which paths are absolute, how a relative path joins
// the base folder, and how "." and ".." and separators are folded. On Windows
// ".." is applied to the text before links are followed.
#include <string>
#include <string_view>
#include <vector>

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

// Whether a "." or ".." stands as a whole component, either separator counting.
bool has_dot_component(std::string_view path);

// Whether `path` is `folder` or lies below it, both resolved (resolve_text):
// whole components, letters compared without regard to case as Windows
// compares names.
bool is_same_or_inside(std::string_view path, std::string_view folder);

// The components after the drive and its root ("C:\a\b" gives a, b).
std::vector<std::string> components_after_drive(std::string_view path);

}  // namespace orindel::windows_path
