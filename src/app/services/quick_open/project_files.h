#pragma once
// Every file of a project folder, for quick open: the files git knows or
// would add (tracked, and untracked but not ignored) where the folder lies in
// a repository, else the folder walk with the search's skip list, any
// extension. Paths are relative to the folder, with "/" between names.
#include <cstddef>
#include <string>
#include <vector>

namespace orindel {

inline constexpr std::size_t PROJECT_FILES_LIMIT = 200'000;

struct ProjectFiles {
    std::vector<std::string> files;
    bool limit_reached = false;  // stopped at PROJECT_FILES_LIMIT
    bool from_git = false;       // git's list, not the walk
};

// `folder` is a resolved folder; folders named `tool_folder_name` (the
// program's own) are not entered by the walk.
ProjectFiles list_project_files(const std::string& folder, const std::string& tool_folder_name);

// The NUL-separated output of `git ls-files -z`, cut at `limit` entries.
ProjectFiles project_files_from_git_output(std::string_view output, std::size_t limit);

}  // namespace orindel
