#include "app/services/git/current_branch.h"

#include "app/platform/text.h"
#include "app/services/git/runner.h"

namespace orindel {

namespace {

// symbolic-ref answers 1 when HEAD holds a commit rather than a branch, and
// 128 for anything else (no repository here above all).
constexpr int DETACHED_HEAD = 1;

}  // namespace

std::optional<std::string> current_branch(const std::string& folder) {
    GitRunResult branch = run_git({"symbolic-ref", "--quiet", "--short", "HEAD"}, folder);
    if (branch.exit_code == 0) return std::string(text::trim(branch.standard_output));
    if (branch.exit_code != DETACHED_HEAD) return std::nullopt;
    GitRunResult commit = run_git({"rev-parse", "--short", "HEAD"}, folder);
    if (commit.exit_code != 0) return std::nullopt;
    return std::string(text::trim(commit.standard_output)) + " (detached)";
}

}  // namespace orindel
