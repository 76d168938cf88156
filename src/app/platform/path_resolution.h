#pragma once
// The system's rule for turning the text of a path into the resolved path:
// absolute, "." and ".." and redundant separators folded, the links that
// exist along it followed, in the system's native form. On POSIX systems the
// components are taken left to right, so a ".." after a link leads to the
// parent of the link's target (path_resolution_posix.cpp); on Windows ".." is
// applied to the text first, "/" and "\" both separate, and symbolic links
// and junctions are followed afterwards (path_resolution_windows.cpp).
// app/paths.h gives these to the rest of the program.
#include <string>
#include <string_view>

namespace orindel::path_resolution {

// `path` resolved, a relative one taken under `base_dir` (itself resolved).
std::string resolve_under(std::string_view base_dir, std::string_view path);

// An absolute path with the links that exist along it followed.
std::string resolve_existing_links(std::string_view absolute_path);

// Like resolve_under, except that a link in the last component is kept as the
// link; a path that ends in "." or ".." names the folder it resolves to.
std::string entry_path(std::string_view base_dir, std::string_view path);

// Whether a "." or ".." stands as a whole component of the text.
bool has_dot_component(std::string_view path);

// Whether resolved `path` is resolved `folder` or lies below it, by whole
// components (and, on Windows, without regard to letter case).
bool is_same_or_inside(std::string_view path, std::string_view folder);

}  // namespace orindel::path_resolution
