#pragma once
// How a path named in a request becomes an absolute path on disk.
//
// Requests may name any path on the machine: resolution does not confine
// paths to a folder. Relative paths are taken under the state's BASE_DIR.
// These are the POSIX rules; a Windows build folds the text with
// platform/windows_path.h first and then follows links. The existence and
// kind tests of a request's target are endpoints/target_path.h.
#include <string>
#include <string_view>

#include "app/program_state.h"

namespace orindel {

// The resolved path: absolute, "." and ".." removed, repeated and trailing
// separators removed, symbolic links along the path followed as far as it
// exists. Throws std::invalid_argument for a path the system cannot represent
// (one holding a NUL character). Never tests existence.
std::string get_safe_path(const ProgramState& state, std::string_view path);

// The same rule against an explicit base folder (what get_safe_path uses with
// BASE_DIR).
std::string resolve_under(std::string_view base_dir, std::string_view path);

// Like realpath(3) but for paths that need not exist: components are taken
// left to right, so a ".." after a link leads to the parent of its target.
std::string resolve_existing_links(std::string_view absolute_path);

// The entry a request names, as removing it must see it: like get_safe_path,
// except that a link in the last component is kept as the link rather than
// followed (trailing separators are dropped, so "dir-link/" names the link
// too). A path that ends in "." or ".." names the folder it resolves to.
std::string get_entry_path(const ProgramState& state, std::string_view path);

// Every backslash turned into "/" for paths that go into an answer.
std::string to_forward_slashes(std::string text);

}  // namespace orindel
