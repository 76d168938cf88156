// The access token against the real orindel-server: no request without it
// reaches a handler, the start address signs a browser in with a cookie, and
// the token never reaches the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ServerOptions;
using test::ServerProcess;
using test::TempDir;

const std::string REFUSAL = "アクセストークンがないか、正しくありません。";

class AccessTokenApi : public ::testing::Test {
protected:
    // A client that sends no token of its own.
    httplib::Client bare() const {
        httplib::Client client("127.0.0.1", ws.server().port());
        client.set_read_timeout(std::chrono::seconds(30));
        return client;
    }

    std::string wrong_token() const {
        std::string wrong = ws.server().token();
        wrong.back() = wrong.back() == 'A' ? 'B' : 'A';
        return wrong;
    }

    std::string cookie_name(int port) const { return "orindel_token_" + std::to_string(port); }

    test::WorkspaceServer ws;
    const fs::path dir = ws.base();
};

TEST_F(AccessTokenApi, EveryKindOfPathIsRefusedWithoutTheToken) {
    const std::string save_body = json{{"filepath", (dir / "made.txt").string()}, {"code", "x"}}.dump();
    struct Case {
        std::string name;
        httplib::Headers headers;
    } ways[] = {
        {"no token", {}},
        {"wrong token in the header", {{"Authorization", "Bearer " + wrong_token()}}},
        {"wrong token in the cookie", {{"Cookie", cookie_name(ws.server().port()) + "=" + wrong_token()}}},
        {"cookie of another port", {{"Cookie", cookie_name(ws.server().port() + 1) + "=" + ws.server().token()}}},
        {"token without its scheme", {{"Authorization", ws.server().token()}}},
    };
    for (const Case& way : ways) {
        SCOPED_TRACE(way.name);
        auto client = bare();
        for (const char* path : {"/", "/static/js/start.js", "/static/no-such-file", "/favicon.ico",
                                 "/api/init_state", "/api/no-such-route"}) {
            auto res = client.Get(path, way.headers);
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 403) << path;
            EXPECT_EQ(json::parse(res->body), (json{{"detail", REFUSAL}})) << path;
        }
        auto save = client.Post("/api/save", way.headers, save_body, "application/json");
        ASSERT_TRUE(save);
        EXPECT_EQ(save->status, 403);
        EXPECT_FALSE(fs::exists(dir / "made.txt"));
    }
    EXPECT_NE(ws.server().error_log().find("API Error [403] on POST /api/save - Detail: " + REFUSAL), std::string::npos)
        << ws.server().error_log();
}

TEST_F(AccessTokenApi, TheTokenInTheHeaderOrTheCookieLetsRequestsIn) {
    auto client = bare();
    auto by_header = client.Get("/api/init_state", {{"Authorization", "Bearer " + ws.server().token()}});
    ASSERT_TRUE(by_header);
    EXPECT_EQ(by_header->status, 200);
    auto by_cookie = client.Get("/api/init_state",
                                {{"Cookie", "other=1; " + cookie_name(ws.server().port()) + "=" + ws.server().token()}});
    ASSERT_TRUE(by_cookie);
    EXPECT_EQ(by_cookie->status, 200);
    EXPECT_FALSE(ws.server().error_log_exists());
}

TEST_F(AccessTokenApi, TheStartAddressSetsTheCookieAndDropsTheToken) {
    struct Case {
        std::string target, location;
    } cases[] = {
        {"/?token=" + ws.server().token(), "/"},
        // httplib's client shows the Location decoded.
        {"/static/grep.html?keyword=a%20b&token=" + ws.server().token() + "&x=1", "/static/grep.html?keyword=a b&x=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto res = bare().Get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 303);
        EXPECT_EQ(res->get_header_value("Location"), c.location);
        EXPECT_EQ(res->get_header_value("Set-Cookie"),
                  cookie_name(ws.server().port()) + "=" + ws.server().token() + "; HttpOnly; SameSite=Strict; Path=/");
    }
    auto wrong = bare().Get("/?token=" + wrong_token());
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));
}

TEST_F(AccessTokenApi, NoLogLineHoldsTheTokenOrAWrongOne) {
    auto client = bare();
    const std::string wrong = wrong_token();
    client.Get("/?token=" + wrong);
    client.Get("/api/init_state?token=" + ws.server().token());
    client.Get("/api/init_state", {{"Authorization", "Bearer " + wrong}});
    client.Get("/api/no-such-route", {{"Cookie", cookie_name(ws.server().port()) + "=" + wrong}});
    client.Get("/static/none?token=" + ws.server().token());
    std::string log = ws.server().error_log();
    EXPECT_NE(log.find("API Error [403]"), std::string::npos) << log;
    EXPECT_EQ(log.find(ws.server().token()), std::string::npos) << log;
    EXPECT_EQ(log.find(wrong), std::string::npos) << log;
}

TEST_F(AccessTokenApi, EachStartMakesANewToken) {
    fs::create_directories(dir / "second");
    ServerProcess second(ServerOptions{.working_dir = dir / "second"});
    EXPECT_NE(second.token(), ws.server().token());
    auto res = bare().Get("/api/init_state", {{"Authorization", "Bearer " + second.token()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
}

}  // namespace
}  // namespace orindel
