// scripts/run as a new user starts it from a work tree: the program writes
// its settings (API keys included), model lists and error log into a folder
// of its own that git ignores, so neither `git status` nor a commit of the
// project made through the program itself ever picks them up.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/git_repo.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string API_KEY = "AIza-source-tree-secret";

// A work tree holding the real run script and ignore rules. Installing and
// building are done already (this very build), so the set-up and build
// scripts beside it do nothing.
fs::path work_tree_with_run_script(const fs::path& folder) {
    const fs::path source = ORINDEL_SOURCE_DIR;
    fs::create_directories(folder / "scripts");
    fs::copy_file(source / "scripts/run", folder / "scripts/run");
    fs::permissions(folder / "scripts/run", fs::perms::owner_all, fs::perm_options::add);
    fs::copy_file(source / ".gitignore", folder / ".gitignore");
    for (const char* name : {"scripts/setup", "scripts/build"}) {
        test::write_file(folder / name, "#!/bin/sh\nexit 0\n");
        fs::permissions(folder / name, fs::perms::owner_all, fs::perm_options::add);
    }
    test::write_file(folder / "src/main.py", "print(1)\n");
    test::init_repo(folder);
    test::git(folder, {"add", "-A"});
    test::git(folder, {"commit", "-q", "-m", "base"});
    return folder;
}

TEST(SourceTreeRun, WhatTheProgramWritesStaysOutOfGit) {
    test::TempDir root;
    const fs::path work_tree = work_tree_with_run_script(root / "orindel");
    test::write_file(root / "elsewhere/notes/todo.md", "- a\n");

    std::map<std::string, std::string> environment = test::isolated_git_environment();
    environment["ORINDEL_BUILD_DIR"] = ORINDEL_BUILD_DIR;
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    test::ServerProcess server({.working_dir = root / "elsewhere",
                                .arguments = {"notes/todo.md"},
                                .executable = (work_tree / "scripts/run").string(),
                                .environment = environment});
    auto client = server.client();

    // A relative argument names the path where the user stood.
    auto state = client.Get("/api/init_state");
    ASSERT_TRUE(state);
    EXPECT_EQ(json::parse(state->body)["open_file"], (root / "elsewhere/notes/todo.md").string());

    // Settings with a key, both model lists, and an entry in the error log.
    EXPECT_TRUE(test::is_success(test::post_json(client, "/api/settings", {{"api_key", API_KEY}})));
    for (const char* list : {"/api/gemini_models", "/api/openai_models"}) {
        auto res = client.Get(list);
        ASSERT_TRUE(res) << list;
        EXPECT_EQ(res->status, 200) << list;
    }
    ASSERT_TRUE(test::post_json(client, "/api/log/error",
                                {{"message", "m"}, {"source", "s"}, {"lineno", 1}, {"colno", 1}, {"error_str", "e"}}));

    const fs::path program_dir = work_tree / "orindel-run";
    EXPECT_NE(test::read_file(program_dir / "config.ini").find(API_KEY), std::string::npos);
    EXPECT_TRUE(fs::exists(program_dir / "error.log"));
    EXPECT_EQ(test::porcelain_status(work_tree), "");

    // The whole project committed through the program: a new file goes in,
    // nothing of the program's folder does.
    test::write_file(work_tree / "src/extra.py", "print(2)\n");
    auto commit = test::post_json(client, "/api/git/commit",
                                  {{"filepath", work_tree.string()}, {"message", "through the program"}});
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->status, 200) << commit->body;
    std::string committed = test::git(work_tree, {"ls-tree", "-r", "--name-only", "HEAD"}).standard_output;
    EXPECT_EQ(committed, ".gitignore\nscripts/build\nscripts/run\nscripts/setup\nsrc/extra.py\nsrc/main.py\n");
    std::string history = test::git(work_tree, {"log", "-p", "--all"}).standard_output;
    EXPECT_EQ(history.find(API_KEY), std::string::npos);
    EXPECT_EQ(test::porcelain_status(work_tree), "");
}

}  // namespace
}  // namespace orindel
