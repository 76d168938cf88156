/*
 * Wraps git for tests. Every call goes through the program's process launcher with
 * isolated_git_environment, so results do not depend on the machine's git configuration, and
 * commits get fixed names and times. init_repo, commit_files and repo_with build repositories, and
 * porcelain_status reads their state back.
 */
#include "support/git_repo.h"

#include <stdexcept>

#include "support/temp_dir.h"

namespace orindel::test {

std::map<std::string, std::string> isolated_git_environment() {
    // A global config of /dev/null and NOSYSTEM keep both configuration files out. With the fixed
    // identity and dates, the same files give the same commit hashes from run to run.
    return {{"GIT_CONFIG_GLOBAL", "/dev/null"},         {"GIT_CONFIG_NOSYSTEM", "1"},
            {"GIT_AUTHOR_NAME", "Orindel Test"},       {"GIT_AUTHOR_EMAIL", "test@orindel.invalid"},
            {"GIT_COMMITTER_NAME", "Orindel Test"},    {"GIT_COMMITTER_EMAIL", "test@orindel.invalid"},
            {"GIT_AUTHOR_DATE", "2024-03-05T10:00:00"}, {"GIT_COMMITTER_DATE", "2024-03-05T10:00:00"}};
}

ProcessResult git(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  bool may_fail) {
    ProcessSpec spec{.argv = {"git"}, .working_dir = folder.string(), .environment = isolated_git_environment()};
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    ProcessResult result = system_process_launcher().run(spec);
    // The joined arguments serve only the error message. A failure with `may_fail` set returns the
    // result with its nonzero exit code.
    if (result.exit_code != 0 && !may_fail) {
        std::string command;
        for (const std::string& argument : arguments) command += " " + argument;
        throw std::runtime_error("git" + command + " failed: " + result.error_output);
    }
    return result;
}

void init_repo(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    git(folder, {"init", "-q", "-b", "main"});
}

std::filesystem::path repo_with(const std::filesystem::path& folder, const std::map<std::string, std::string>& files) {
    init_repo(folder);
    commit_files(folder, files, "base");
    return folder;
}

void commit_files(const std::filesystem::path& repo, const std::map<std::string, std::string>& files,
                  const std::string& message) {
    for (const auto& [name, content] : files) write_file(repo / name, content);
    // "add -A" also stages deletions and files not named in `files`, so the commit takes the whole
    // working tree.
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-q", "-m", message});
}

std::string porcelain_status(const std::filesystem::path& repo) {
    return git(repo, {"-c", "core.quotepath=false", "status", "--porcelain"}).standard_output;
}

}  // namespace orindel::test
