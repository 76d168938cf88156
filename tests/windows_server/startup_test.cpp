// The Windows server's start under Wine: its address line, the start page,
// the access token, the program's folder and its error log with the line
// ends of Windows files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

using nlohmann::json;

const std::string REFUSAL = "アクセストークンがないか、正しくありません。";

class WindowsServerStartup : public test::WindowsServerSuite {};

TEST_F(WindowsServerStartup, TheAddressThePagesTheTokenAndTheLog) {
    const test::ServerProcess& server = this->server();
    EXPECT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token());
    EXPECT_FALSE(server.token().empty());

    // A development run: the program's folder is the working folder.
    const json tool = {{"target_dir", test::windows_path_with_slashes(workspace().tool())}, {"open_file", ""}};
    struct Case {
        const char* name;
        std::string target;
        httplib::Headers headers;
        int status;
        json body;  // null: not JSON (a page)
    } cases[] = {
        {"the start address", "/?token=" + server.token(), {}, 200, nullptr},
        {"an API call with the token", "/api/init_state", {{"Authorization", server.authorization()}}, 200, tool},
        {"an API call without it", "/api/init_state", {}, 403, {{"detail", REFUSAL}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Client bare("127.0.0.1", server.port());
        bare.set_read_timeout(std::chrono::seconds(60));
        auto res = bare.Get(c.target, c.headers);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status) << res->body;
        if (c.body.is_null()) {
            const std::string type = res->get_header_value("Content-Type");
            EXPECT_TRUE(type.starts_with("text/html")) << type;
            EXPECT_NE(res->body.find("<html"), std::string::npos) << res->body.substr(0, 200);
        } else {
            EXPECT_EQ(test::json_of(res), c.body);
        }
    }

    // The refusal is logged in the program's folder, every line ending in CR LF.
    const std::string log = server.error_log();
    EXPECT_NE(log.find(" [ERROR] API Error [403] on GET /api/init_state - Detail: " + REFUSAL + "\r\n"),
              std::string::npos)
        << log;
    for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && log[at - 1] == '\r') << "a line end without CR at byte " << at << " of:\n" << log;
    EXPECT_EQ(log.find(server.token()), std::string::npos);
}

}  // namespace
}  // namespace orindel
