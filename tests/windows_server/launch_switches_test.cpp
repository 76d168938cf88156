// The three switches of config.ini as the Windows server under Wine reads
// them: a switch that is off answers 403 and starts nothing; only the text
// "True" turns one on; without the entry the script runner and the browser
// are allowed and Docker is not.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/api_calls.h"
#include "support/workspace_server.h"
#include "windows_server/stand_ins.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using test::windows_path;
using test::write_file;

class WindowsSwitches : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::optional<std::string> why = test::stand_ins_unavailable()) GTEST_SKIP() << *why;
    }
};

std::string refusal(const std::string& key) { return "この操作は設定で許可されていません（" + key + "）。"; }

TEST_F(WindowsSwitches, ASwitchThatIsOffAnswers403AndStartsNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> config;  // nothing: no config.ini
        bool run_terminal;
        bool open_browser;
        bool docker;
    } cases[] = {
        {"stored False",
         "[GENERAL]\nallow_run_terminal = False\nallow_open_browser = False\nallow_docker_integration = False\n", false,
         false, false},
        {"stored in other words",
         "[GENERAL]\nallow_run_terminal = true\nallow_open_browser = 1\nallow_docker_integration = yes\n", false, false,
         false},
        {"no config.ini", std::nullopt, true, true, false},
        {"entries absent", "[AI]\nprovider = gemini\n", true, true, false},
        {"stored True",
         "[GENERAL]\nallow_run_terminal = True\nallow_open_browser = True\nallow_docker_integration = True\n", true, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WindowsStandIns stand_ins({"cmd.exe"});
        test::WorkspaceServer ws(test::server_options_with(stand_ins), test::ServerStart::OnFirstUse);
        if (c.config) write_file(ws.tool() / "config.ini", *c.config);
        write_file(ws / "scripts/tool.py", "");
        // An opened program runs: the browser's start shows as its record.
        const fs::path page = ws / "pages/page.exe";
        stand_ins.place(page);
        httplib::Client client = ws.client();

        struct Launch {
            const char* what;
            bool allowed;
            std::string key;
            std::string program;  // the stand-in that the launch starts
            std::function<httplib::Result()> request;
        } launches[] = {
            {"run-terminal", c.run_terminal, "ALLOW_RUN_TERMINAL", "cmd.exe",
             [&] {
                 return test::post_json(client, "/api/file/run-terminal",
                                        {{"filepath", windows_path(ws / "scripts/tool.py")}});
             }},
            {"open-browser", c.open_browser, "ALLOW_OPEN_BROWSER", "page.exe",
             [&] { return test::post_json(client, "/api/file/open-browser", {{"url_or_path", windows_path(page)}}); }},
            {"docker action", c.docker, "ALLOW_DOCKER_INTEGRATION", "cmd.exe",
             [&] {
                 return test::post_json(client, "/api/docker/action", {{"path", windows_path(ws.base())}, {"action", "up"}});
             }},
            {"docker launch", c.docker, "ALLOW_DOCKER_INTEGRATION", "cmd.exe", [&] { return client.Post("/api/docker/launch"); }},
        };
        for (const Launch& launch : launches) {
            SCOPED_TRACE(launch.what);
            httplib::Result answer = launch.request();
            if (!launch.allowed) {
                EXPECT_TRUE(test::is_error(answer, 403, refusal(launch.key)));
                continue;
            }
            ASSERT_TRUE(answer) << test::describe(answer);
            EXPECT_EQ(answer->status, 200) << answer->body;
            test::only_start_of(stand_ins, launch.program);
            stand_ins.clear();
        }
        // A launch that no switch guards, waited for: by now whatever a refused
        // request had started would be on record too.
        EXPECT_TRUE(test::is_success(test::get_query(client, "/api/open-terminal", {{"path", windows_path(ws.base())}})));
        EXPECT_EQ(test::only_start_of(stand_ins, "cmd.exe").command_line, "cmd.exe /c start cmd");
    }
}

}  // namespace
}  // namespace orindel
