/*
 * Lists a project folder's files for quick open. It uses git ls-files first and falls back to a
 * walk of the folder when git fails or cannot be started. Both ways stop at PROJECT_FILES_LIMIT
 * and flag it in limit_reached.
 */
#include "app/services/quick_open/project_files.h"

#include <exception>

#include "app/services/git/runner.h"
#include "app/services/source_files/suffix_lists.h"
#include "app/services/source_files/walk.h"

namespace orindel {

ProjectFiles project_files_from_git_output(std::string_view output, std::size_t limit) {
    ProjectFiles listed{.from_git = true};
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string_view::npos) end = output.size();
        // Consecutive NULs give empty pieces, which are skipped, and a trailing NUL ends the loop.
        if (end > start) {
            // The check comes before adding, so limit_reached is set only when a further entry
            // exists. Exactly `limit` entries leave it false.
            if (listed.files.size() == limit) {
                listed.limit_reached = true;
                break;
            }
            listed.files.emplace_back(output.substr(start, end - start));
        }
        start = end + 1;
    }
    return listed;
}

ProjectFiles list_project_files(const std::string& folder, const std::string& tool_folder_name) {
    try {
        // Run in the folder, git lists the files below it, relative to it.
        GitRunResult listed = run_git({"ls-files", "--cached", "--others", "--exclude-standard", "-z"}, folder);
        // A non-zero exit falls through to the walk, as does any exception thrown while starting
        // git.
        if (listed.exit_code == 0) return project_files_from_git_output(listed.standard_output, PROJECT_FILES_LIMIT);
    } catch (const std::exception&) {
        // No git on this machine: the walk serves.
    }
    ProjectFiles walked;
    SourceWalkRules rules{{}, SEARCH_SKIPPED_FOLDERS, tool_folder_name};
    rules.every_extension = true;
    walk_source_files(folder, rules, [&](const SourceFile& file) {
        // As with git's list, the walk stops and flags the limit only when one more file turns up.
        if (walked.files.size() == PROJECT_FILES_LIMIT) {
            walked.limit_reached = true;
            return false;
        }
        walked.files.emplace_back(file.relative);
        return true;
    });
    return walked;
}

}  // namespace orindel
