/*
 * Turns a path into the folder and pathspec of the commit's "add", splits NUL-separated porcelain
 * status output into entries, and builds a commit preview from two status runs. preview_commit
 * first runs status over the whole repository and keeps entries by their index letter, then
 * repeats the same arguments limited to the target's pathspec and keeps entries by their work tree
 * letter; parse_status_z reads both outputs.
 */
#include "app/services/git/commit_preview.h"

#include "app/locations.h"
#include "app/platform/files.h"
#include "app/services/git/runner.h"

namespace orindel {

StagingTarget staging_target_of(const std::string& target) {
    if (files::is_regular_file(target)) return {parent_folder(target), file_name_of(target)};
    return {target, "."};
}

std::vector<StatusEntry> parse_status_z(std::string_view output) {
    std::vector<StatusEntry> entries;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\0', at);
        // A field with no closing NUL is an unfinished last entry and ends the parse.
        if (end == std::string_view::npos) break;
        std::string_view field = output.substr(at, end - at);
        at = end + 1;
        // "XY PATH"; anything shorter is not an entry.
        if (field.size() < 4 || field[2] != ' ') continue;
        StatusEntry entry{field[0], field[1], std::string(field.substr(3))};
        // With -z, a rename or copy is followed by its source path as a separate NUL-ended field;
        // it is consumed here so it is never read as an entry of its own.
        bool moved = entry.index == 'R' || entry.index == 'C' || entry.work_tree == 'R' || entry.work_tree == 'C';
        if (moved) {
            std::size_t source_end = output.find('\0', at);
            if (source_end == std::string_view::npos) break;
            at = source_end + 1;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

// Every path is listed, also inside untracked folders, with no quoting.
const std::vector<std::string> STATUS_ARGUMENTS = {"status", "--porcelain", "-z", "--untracked-files=all"};

}  // namespace

std::optional<CommitPreview> preview_commit(const StagingTarget& target) {
    GitRunResult whole = run_git(STATUS_ARGUMENTS, target.working_dir);
    if (whole.exit_code != 0) return std::nullopt;
    CommitPreview preview;
    // An index letter of ' ' (unchanged), '?' (untracked) or '!' (ignored) means nothing is
    // staged; any other letter counts as staged.
    for (const StatusEntry& entry : parse_status_z(whole.standard_output))
        if (entry.index != ' ' && entry.index != '?' && entry.index != '!') preview.staged.push_back(entry.path);

    // The same pathspec as the commit's "add", after "--" so that it is never
    // read as an option.
    std::vector<std::string> arguments = STATUS_ARGUMENTS;
    arguments.insert(arguments.end(), {"--", target.pathspec});
    GitRunResult under_target = run_git(arguments, target.working_dir);
    if (under_target.exit_code != 0) return std::nullopt;
    for (const StatusEntry& entry : parse_status_z(under_target.standard_output))
        if (entry.work_tree != ' ' && entry.work_tree != '!') preview.to_stage.push_back(entry.path);
    return preview;
}

}  // namespace orindel
