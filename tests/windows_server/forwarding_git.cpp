#include "windows_server/forwarding_git.h"

#include "support/git_repo.h"
#include "windows_server/windows_server.h"

namespace orindel::test {

namespace fs = std::filesystem;

namespace {

// The Linux side of git.exe, given the number of its call; CALLS stands for
// the folder of the calls' files. Every argument goes to git as it came;
// only the top folder's line is rewritten. The status is written last, by a
// rename, so git.exe never reads half of it.
constexpr std::string_view SCRIPT = R"(#!/bin/bash
call="CALLS/$1"
status=127
trap 'echo "$status" > "$call.tmp" && mv "$call.tmp" "$call.status"' EXIT
mapfile -d '' -t arguments < "$call.args"
for argument in "${arguments[@]}"; do
  if [ "$argument" = --show-toplevel ]; then
    top=$(/usr/bin/git "${arguments[@]}" </dev/null 2>"$call.err")
    status=$?
    if [ "$status" -eq 0 ]; then printf 'Z:%s\n' "$top" >"$call.out"; fi
    exit
  fi
done
/usr/bin/git "${arguments[@]}" </dev/null >"$call.out" 2>"$call.err"
status=$?
)";

std::string script_for(const fs::path& calls) {
    std::string text(SCRIPT);
    text.replace(text.find("CALLS"), 5, calls.string());
    return text;
}

}  // namespace

bool ForwardingGit::available() { return fs::is_regular_file(ORINDEL_GIT_FORWARDER_EXE); }

ForwardingGit::ForwardingGit() {
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin / "calls");
    fs::copy_file(ORINDEL_GIT_FORWARDER_EXE, bin / "git.exe");
    write_file(bin / "git-forward.sh", script_for(bin / "calls"));
    fs::permissions(bin / "git-forward.sh", fs::perms::owner_all);
    fs::create_symlink("git-forward.sh", bin / "git-unix.exe");
}

std::string ForwardingGit::windows_folder() const { return windows_path(root_ / "bin"); }

std::map<std::string, std::string> ForwardingGit::server_environment() const {
    std::map<std::string, std::string> environment = isolated_git_environment();
    environment["WINEPATH"] = windows_folder();
    return environment;
}

}  // namespace orindel::test
