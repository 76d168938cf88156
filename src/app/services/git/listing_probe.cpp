/*
 * Checks whether a path lies in a git work tree and, for a folder, reads the change marks of its
 * entries. Any exception from running git is logged at debug level and the probe is returned as
 * filled so far, so a listing never fails because of git.
 */
#include "app/services/git/listing_probe.h"

#include <exception>

#include "app/platform/error_log.h"
#include "app/locations.h"
#include "app/platform/system_name.h"
#include "app/services/git/runner.h"

namespace orindel {

namespace {

void fill_probe(GitProbe& probe, const std::string& path, bool is_folder) {
    std::string probe_folder = is_folder ? path : parent_folder(path);
    // A file is probed from its parent folder; for a file, only is_git is set.
    if (!prints_true(run_git({"rev-parse", "--is-inside-work-tree"}, probe_folder))) return;
    probe.is_git = true;
    if (!is_folder) return;

    // Both runs finish before either result is looked at.
    GitRunResult top_folder = run_git({"rev-parse", "--show-toplevel"}, path);
    GitRunResult status = run_git({"status", "--porcelain"}, path);
    // When either run fails, is_git stays true and the marks stay empty.
    if (top_folder.exit_code != 0 || status.exit_code != 0) return;
    probe.marks = read_change_marks(current_system(), status.standard_output, top_folder.standard_output, path);
}

}  // namespace

GitProbe probe_git(const std::string& path, bool is_folder) {
    GitProbe probe;
    try {
        fill_probe(probe, path, is_folder);
    } catch (const std::exception& failure) {
        error_log().debug(std::string("Git status check skipped: ") + failure.what());
    } catch (...) {
        error_log().debug("Git status check skipped: ");
    }
    return probe;
}

}  // namespace orindel
