/*
 * Builds the argument list as "git", the fixed settings, then the caller's arguments, and runs it
 * in the given folder. Both outputs are decoded the same way, and prints_true reads a yes/no probe
 * from the result.
 */
#include "app/services/git/runner.h"

#include "app/platform/process.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

std::string decode_output(const std::string& bytes) {
    return text::normalize_line_ends(text::decode_utf8_replacing(bytes));
}

}  // namespace

GitRunResult run_git(const std::vector<std::string>& arguments, const std::string& working_dir) {
    ProcessSpec spec;
    spec.argv.reserve(1 + GIT_FIXED_ARGUMENTS.size() + arguments.size());
    spec.argv.push_back("git");
    spec.argv.insert(spec.argv.end(), GIT_FIXED_ARGUMENTS.begin(), GIT_FIXED_ARGUMENTS.end());
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    spec.working_dir = working_dir;
    ProcessResult result = run_process(spec);
    return {result.exit_code, decode_output(result.standard_output), decode_output(result.error_output)};
}

bool prints_true(const GitRunResult& result) {
    // A failed run and a run that printed anything other than "true" both give false, so a caller
    // cannot tell them apart.
    return result.exit_code == 0 && text::trim(result.standard_output) == "true";
}

}  // namespace orindel
