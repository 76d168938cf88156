// Start-up of orindel-server: its first line, the start target and
// /api/init_state.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ServerProcess;
using test::ServerStart;
using test::WorkspaceServer;
using test::write_file;

// Fetches /api/init_state from the given server, records a failure unless it answers 200, and
// returns the parsed body so callers can compare the whole object at once.
json init_state(const ServerProcess& server) {
    auto res = server.client().Get("/api/init_state");
    EXPECT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    return json::parse(res->body);
}

// The arguments are split as a shell would split an unquoted path: "d/My" and "Projects/app" only
// name something joined by a space. "nothing" names no path and is passed over, and the quoted
// relative path to main.c yields both the file and its folder. With no arguments the target is the
// tool folder.
TEST(StartupApi, TargetFromTheCommandLine) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    write_file(ws / "My Projects/app/main.c", "int main;");
    const std::string d = ws.base().string();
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
        // The server is stopped first so that ws.server() starts it again with this case's
        // arguments.
        ws.stop();
        ws.options().arguments = c.arguments;
        const ServerProcess& server = ws.server();
        // The address joins the loopback host, the chosen port and the access token.
        EXPECT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token());
        EXPECT_EQ(init_state(server), c.expected);
    }
}

TEST(StartupApi, ADeletedTargetFallsBackToTheProgramsFolder) {
    WorkspaceServer ws(ServerStart::OnFirstUse);
    write_file(ws / "proj/a.txt", "");
    ws.options().arguments = {(ws / "proj/a.txt").string()};
    EXPECT_EQ(init_state(ws.server())["open_file"], (ws / "proj/a.txt").string());
    fs::remove(ws / "proj/a.txt");
    // The same argument, once its file is gone, yields the tool folder and no open file.
    EXPECT_EQ(init_state(ws.server()), (json{{"target_dir", ws.tool().string()}, {"open_file", ""}}));
}

}  // namespace
}  // namespace orindel
