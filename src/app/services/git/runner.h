#pragma once
// Every git run of the program goes through run_git: git found on PATH, the
// fixed leading settings, the caller's arguments unchanged (no shell), the
// given working folder and the service's environment. It waits without a time
// limit and judges nothing: a non-zero exit code is an ordinary result.
//
// The callers and what they rely on:
//   folder listing  rev-parse --is-inside-work-tree; rev-parse --show-toplevel;
//                   status --porcelain (in the listed folder)
//   history, show   rev-parse --show-toplevel (the file's folder); then in the
//                   top folder log --pretty=format:%h<SEP>%ad<SEP>%s
//                   --date=short -- PATH, and show REV:PATH --
//   commit          add -- NAME (or add .); commit -m MESSAGE
//   commit preview  status --porcelain -z --untracked-files=all, then the
//                   same with -- NAME (or -- .), where the commit would run
//   repository start rev-parse --is-inside-work-tree; init; add .
//   branch          symbolic-ref --quiet --short HEAD; on a detached HEAD
//                   rev-parse --short HEAD
// No value from a request is placed where git could read it as an option.
#include <string>
#include <vector>

namespace orindel {

// Ahead of every caller's arguments: accept a repository whoever owns it,
// print non-ASCII path names unescaped, ignore executable-bit changes, store
// text with LF line ends.
inline const std::vector<std::string> GIT_FIXED_ARGUMENTS = {
    "-c", "safe.directory=*", "-c", "core.quotepath=false",
    "-c", "core.filemode=false", "-c", "core.autocrlf=true"};

struct GitRunResult {
    int exit_code = 0;
    // Both outputs whole, decoded from UTF-8 with U+FFFD for invalid bytes,
    // CR LF and lone CR turned into LF.
    std::string standard_output;
    std::string error_output;
};

// Throws ProcessStartError (app/platform/process.h) when git cannot be
// started: not on PATH, or the working folder does not exist.
GitRunResult run_git(const std::vector<std::string>& arguments, const std::string& working_dir);

// run_git's result says the run ended with 0 and printed exactly "true"
// (white space around it aside): the probe of rev-parse --is-inside-work-tree.
bool prints_true(const GitRunResult& result);

}  // namespace orindel
