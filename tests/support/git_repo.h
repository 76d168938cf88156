#pragma once
// Real git repositories for tests, made with the program's own process layer
// and an environment that keeps the machine's git configuration out: no
// global or system settings, a fixed identity and fixed dates.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/platform/process.h"

namespace orindel::test {

// Variables for git in tests and for a server that runs git.
std::map<std::string, std::string> isolated_git_environment();

// Runs git in `folder`; throws std::runtime_error (with git's error output)
// when git does not end with 0, unless `may_fail`.
ProcessResult git(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  bool may_fail = false);

// A new repository in `folder` (created), on branch "main".
void init_repo(const std::filesystem::path& folder);

// A new repository in `folder` whose first commit "base" holds `files`;
// returns `folder`.
std::filesystem::path repo_with(const std::filesystem::path& folder, const std::map<std::string, std::string>& files);

// Writes each file, then stages and commits everything with `message`.
void commit_files(const std::filesystem::path& repo, const std::map<std::string, std::string>& files,
                  const std::string& message);

// `git status --porcelain` of `repo`, with non-ASCII names unescaped.
std::string porcelain_status(const std::filesystem::path& repo);

}  // namespace orindel::test
