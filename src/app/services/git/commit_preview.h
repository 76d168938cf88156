#pragma once
// What a commit of a file or folder will take, asked of git before the
// commit: the commit stages its target and then takes everything staged in
// the repository, so the page can name every path beforehand and, after a
// refused commit, what stays staged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orindel {

// Where the commit's "add" runs and what it names: a file's folder and the
// file's name, or a folder itself and ".".
struct StagingTarget {
    std::string working_dir;
    std::string pathspec;
};

// The staging target of `target`, a resolved path that exists.
StagingTarget staging_target_of(const std::string& target);

// One entry of `git status --porcelain -z`: the two status letters and the
// path relative to the repository's top folder (for a rename, the new path).
struct StatusEntry {
    char index = ' ';
    char work_tree = ' ';
    std::string path;

    bool operator==(const StatusEntry&) const = default;
};

// The entries of `git status --porcelain -z` output, in git's order. The
// source path that follows a rename or copy is passed over; an unfinished
// last entry is dropped.
std::vector<StatusEntry> parse_status_z(std::string_view output);

struct CommitPreview {
    // Paths already staged anywhere in the repository, top-relative.
    std::vector<std::string> staged;
    // Paths under the staging target that "add" will stage (changed,
    // deleted or untracked in the work tree), top-relative.
    std::vector<std::string> to_stage;
};

// Asks git (two status runs in the target's working folder). Nothing when the
// folder lies in no repository; throws ProcessStartError when git cannot be
// started.
std::optional<CommitPreview> preview_commit(const StagingTarget& target);

}  // namespace orindel
