// Start-up of orindel-server: its first line, the start target and
// /api/init_state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ServerOptions;
using test::ServerProcess;
using test::TempDir;
using test::write_file;

json init_state(const ServerProcess& server) {
    auto res = server.client().Get("/api/init_state");
    EXPECT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    return json::parse(res->body);
}

TEST(StartupApi, TargetFromTheCommandLine) {
    TempDir dir;
    write_file(dir / "My Projects/app/main.c", "int main;");
    fs::create_directories(dir / "tool");
    const std::string d = dir.str();
    struct Case {
        std::vector<std::string> arguments;
        json expected;
    } cases[] = {
        {{}, {{"target_dir", d + "/tool"}, {"open_file", ""}}},
        {{d + "/My", "Projects/app"}, {{"target_dir", d + "/My Projects/app"}, {"open_file", ""}}},
        {{"nothing", "'../My Projects/app/main.c'"},
         {{"target_dir", d + "/My Projects/app"}, {"open_file", d + "/My Projects/app/main.c"}}},
    };
    for (const Case& c : cases) {
        ServerProcess server({.working_dir = dir / "tool", .arguments = c.arguments});
        EXPECT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token());
        EXPECT_EQ(init_state(server), c.expected);
    }
}

TEST(StartupApi, ADeletedTargetFallsBackToTheProgramsFolder) {
    TempDir dir;
    write_file(dir / "proj/a.txt", "");
    fs::create_directories(dir / "tool");
    ServerProcess server({.working_dir = dir / "tool", .arguments = {(dir / "proj/a.txt").string()}});
    EXPECT_EQ(init_state(server)["open_file"], (dir / "proj/a.txt").string());
    fs::remove(dir / "proj/a.txt");
    EXPECT_EQ(init_state(server), (json{{"target_dir", (dir / "tool").string()}, {"open_file", ""}}));
}

}  // namespace
}  // namespace orindel
