// The access token against the real orindel-server: no request without it
// reaches an endpoint, no cookie ever carries it, the pages themselves are
// handed out to the start address without a redirect, and the token never
// reaches the log.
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

// The exact detail text that every refused request must carry under the detail key of its JSON
// body; the first test also looks for it in the logged 403 line of a refused save.
const std::string REFUSAL = "アクセストークンがないか、正しくありません。";

class AccessTokenApi : public ::testing::Test {
protected:
    // A client that sends no token of its own.
    httplib::Client bare() const {
        // No default headers are set, so each request carries only the headers the test passes to
        // it.
        httplib::Client client("127.0.0.1", ws.server().port());
        client.set_read_timeout(std::chrono::seconds(30));
        return client;
    }

    std::string wrong_token() const {
        std::string wrong = ws.server().token();
        // Only the last character is changed, so the wrong token keeps the real length and differs
        // in one place: a token ending in A ends in B, and any other ending becomes A.
        wrong.back() = wrong.back() == 'A' ? 'B' : 'A';
        return wrong;
    }

    // The tests send tokens under this per-port name to show that no cookie, with the right token
    // or a wrong one, lets a request in.
    std::string cookie_name(int port) const { return "orindel_token_" + std::to_string(port); }

    test::WorkspaceServer ws;
    // Members are initialized in declaration order, so dir can read ws's base only because ws is
    // declared first.
    const fs::path dir = ws.base();
};

// Each way must be refused alike on a real endpoint, on a route that does not exist and with a
// token query on /api/load. So an unknown route answers 403 rather than 404, and a query token
// does not open /api/load.
TEST_F(AccessTokenApi, EveryKindOfPathIsRefusedWithoutTheToken) {
    const std::string save_body = json{{"filepath", (dir / "made.txt").string()}, {"code", "x"}}.dump();
    struct Case {
        std::string name;
        httplib::Headers headers;
    } ways[] = {
        {"no token", {}},
        {"wrong token in the header", {{"Authorization", "Bearer " + wrong_token()}}},
        // Browsers send a cookie of 127.0.0.1 to every port: none may let a request in.
        {"the right token in a cookie", {{"Cookie", cookie_name(ws.server().port()) + "=" + ws.server().token()}}},
        {"token without its scheme", {{"Authorization", ws.server().token()}}},
    };
    for (const Case& way : ways) {
        SCOPED_TRACE(way.name);
        auto client = bare();
        for (const char* path : {"/api/init_state", "/api/no-such-route", "/api/load?filepath=a.txt",
                                 "/api/image?filepath=a.txt", "/api/load?filepath=a.txt&token=x"}) {
            auto res = client.Get(path, way.headers);
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 403) << path;
            EXPECT_EQ(json::parse(res->body), (json{{"detail", REFUSAL}})) << path;
        }
        // The save must be refused before anything is written, which the absent made.txt shows.
        auto save = client.Post("/api/save", way.headers, save_body, "application/json");
        ASSERT_TRUE(save);
        EXPECT_EQ(save->status, 403);
        EXPECT_FALSE(fs::exists(dir / "made.txt"));
    }
    // The refused saves must reach the error log with status, method, path and the refusal detail.
    EXPECT_NE(ws.server().error_log().find("API Error [403] on POST /api/save - Detail: " + REFUSAL), std::string::npos)
        << ws.server().error_log();
}

TEST_F(AccessTokenApi, TheTokenInTheHeaderLetsRequestsInAndPicturesTakeItInTheQuery) {
    test::write_file(dir / "logo.png", "PNGDATA");
    auto client = bare();
    // The same bare client succeeds once the Bearer header carries the real token.
    auto by_header = client.Get("/api/init_state", {{"Authorization", "Bearer " + ws.server().token()}});
    ASSERT_TRUE(by_header);
    EXPECT_EQ(by_header->status, 200);
    // An <img> cannot send a header.
    auto picture = client.Get("/api/image?filepath=" + (dir / "logo.png").string() + "&token=" + ws.server().token());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "PNGDATA");
    // Requests that all succeed leave no error log behind.
    EXPECT_FALSE(ws.server().error_log_exists());
}

// Pages and static resources are served with 200 without a token, but a wrong token in the page
// address gets 403. No response sets a cookie or redirects, so the server neither stores the token
// nor moves it out of the address.
TEST_F(AccessTokenApi, ThePagesAreHandedOutAsTheyAreAndNoCookieIsSet) {
    struct Case {
        std::string target;
        int status;
    } cases[] = {
        {"/?token=" + ws.server().token(), 200},
        {"/?token=" + ws.server().token() + "&open=/tmp/a%3Db.txt", 200},
        {"/", 200},  // a reload, once the page has taken the token out
        {"/static/grep.html?dir=x&token=" + ws.server().token(), 200},
        {"/static/js/main.js", 200},
        {"/favicon.ico", 200},
        {"/?token=" + wrong_token(), 403},
        {"/static/grep.html?token=" + wrong_token(), 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        auto res = bare().Get(c.target);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_FALSE(res->has_header("Set-Cookie"));
        EXPECT_FALSE(res->has_header("Location"));
        if (c.status == 200 && c.target != "/favicon.ico") {
            // Every page served with 200 except the icon must send the Referer only to the same
            // origin, so a page address that holds the token is not passed to other origins.
            EXPECT_EQ(res->get_header_value("Referrer-Policy"), "same-origin");
        }
    }
}

// Sends the real token and a wrong one in the query, a header and a cookie, to pages, the API, the
// image endpoint and a missing static file. At least one refusal must be logged, yet neither token
// string may appear anywhere in the log.
TEST_F(AccessTokenApi, NoLogLineHoldsTheTokenOrAWrongOne) {
    auto client = bare();
    const std::string wrong = wrong_token();
    client.Get("/?token=" + wrong);
    client.Get("/api/init_state?token=" + ws.server().token());
    client.Get("/api/init_state", {{"Authorization", "Bearer " + wrong}});
    client.Get("/api/no-such-route", {{"Cookie", cookie_name(ws.server().port()) + "=" + wrong}});
    client.Get("/api/image?filepath=x&token=" + wrong);
    client.Get("/static/none?token=" + ws.server().token());
    std::string log = ws.server().error_log();
    EXPECT_NE(log.find("API Error [403]"), std::string::npos) << log;
    EXPECT_EQ(log.find(ws.server().token()), std::string::npos) << log;
    EXPECT_EQ(log.find(wrong), std::string::npos) << log;
}

// A client that sends refused requests as fast as it can neither fills the
// log nor keeps later errors out of it.
TEST_F(AccessTokenApi, RefusedRequestsReachTheLogAtABoundedRate) {
    // Each of the 300 refusals in a row must still answer 403, whatever the log does with them.
    auto client = bare();
    for (int i = 0; i < 300; ++i) {
        auto res = client.Get("/api/init_state");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
    }
    auto later = client.Get("/api/no-such-route", {{"Authorization", "Bearer " + ws.server().token()}});
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 404);
    const std::string log = ws.server().error_log();
    size_t refusals = 0;
    // Counts every occurrence, starting each new search one character past the last hit.
    for (size_t at = log.find("API Error [403]"); at != std::string::npos; at = log.find("API Error [403]", at + 1))
        ++refusals;
    EXPECT_GE(refusals, 1u);
    // Between 1 and 40 of the 300 refusals may be logged, so most of them are dropped but not all.
    EXPECT_LE(refusals, 40u) << log;
    // The 404 sent with the token right after the burst must still be logged, so bounding refusals
    // does not hold back other errors.
    EXPECT_NE(log.find("API Error [404] on GET /api/no-such-route - Detail: Not Found"), std::string::npos) << log;
}

// A second server started in its own folder must get a different token, and the first server must
// refuse that token.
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
