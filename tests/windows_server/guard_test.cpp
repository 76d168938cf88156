// The frame's guard and access token in the Windows server under Wine: a
// request addressed to another host, sent from another site, or without the
// right token in its header is refused before any handler runs, as on Linux,
// and the refusal's log line ends in CR LF without the token in it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/temp_dir.h"
#include "windows_server/line_ends.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string NOT_ADDRESSED = "このサービスは 127.0.0.1 または localhost 宛ての要求にのみ応答します。";
const std::string OTHER_SITE = "他のサイトからの要求は受け付けません。";
const std::string NO_TOKEN = "アクセストークンがないか、正しくありません。";

class WindowsServerGuard : public test::WindowsServerSuite {
protected:
    // A client that sends no token of its own.
    static httplib::Client bare() {
        httplib::Client client("127.0.0.1", server().port());
        client.set_read_timeout(std::chrono::seconds(60));
        return client;
    }

    static std::string wrong_token() {
        std::string wrong = server().token();
        wrong.back() = wrong.back() == 'A' ? 'B' : 'A';
        return wrong;
    }
};

TEST_F(WindowsServerGuard, AForeignHostOrOriginIsRefused) {
    workspace().server();
    const std::string port = std::to_string(server().port());
    const std::string own = "127.0.0.1:" + port;
    struct Case {
        httplib::Headers headers;
        int status;
        std::string detail;  // of a refusal
    } cases[] = {
        {{{"Host", "evil.example"}}, 403, NOT_ADDRESSED},
        {{{"Host", "evil.example:" + port}}, 403, NOT_ADDRESSED},
        {{{"Host", "localhost:" + port}}, 200, ""},
        {{{"Host", own}, {"Host", "evil.example"}}, 403, NOT_ADDRESSED},
        {{{"Origin", "http://evil.example"}}, 403, OTHER_SITE},
        {{{"Origin", "null"}}, 403, OTHER_SITE},
        {{{"Origin", ""}}, 403, OTHER_SITE},
        {{{"Origin", "http://" + own}}, 200, ""},
        {{{"Origin", "http://" + own}, {"Origin", "http://evil.example"}}, 403, OTHER_SITE},
        {{{"Sec-Fetch-Site", "cross-site"}}, 403, OTHER_SITE},
        // A page on another port of 127.0.0.1 is the same site.
        {{{"Sec-Fetch-Site", "same-site"}}, 403, OTHER_SITE},
        {{{"Sec-Fetch-Site", ""}}, 403, OTHER_SITE},
        {{{"Sec-Fetch-Site", "same-origin"}}, 200, ""},
        {{{"Sec-Fetch-Site", "none"}}, 200, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& [name, value] : c.headers) shown += name + ": " + value + "; ";
        SCOPED_TRACE(shown);
        httplib::Client client = server().client();
        auto res = client.Get("/api/init_state", c.headers);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status) << res->body;
        if (c.status == 403) {
            EXPECT_EQ(test::json_of(res), (json{{"detail", c.detail}}));
        }
    }

    // A refused POST never reaches its handler.
    const fs::path made = workspace().base() / "made-by-a-foreign-page.txt";
    httplib::Client client = server().client();
    auto res = client.Post("/api/save", {{"Origin", "http://evil.example"}},
                           json{{"filepath", test::windows_path(made)}, {"code", "x"}}.dump(), "application/json");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 403);
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(WindowsServerGuard, OnlyTheTokenInTheHeaderLetsARequestIn) {
    workspace().stop();  // a log of this test's own
    test::write_file(workspace().base() / "logo.png", "PNGDATA");
    const fs::path made = workspace().base() / "made-without-the-token.txt";
    const std::string save_body = json{{"filepath", test::windows_path(made)}, {"code", "x"}}.dump();
    workspace().server();
    const std::string cookie = "orindel_token_" + std::to_string(server().port()) + "=" + server().token();
    struct Case {
        const char* name;
        httplib::Headers headers;
    } ways[] = {
        {"no token", {}},
        {"a wrong token in the header", {{"Authorization", "Bearer " + wrong_token()}}},
        // A browser sends a cookie of 127.0.0.1 to every port.
        {"the right token in a cookie", {{"Cookie", cookie}}},
        {"the token without its scheme", {{"Authorization", server().token()}}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        httplib::Client client = bare();
        for (const char* target : {"/api/init_state", "/api/no-such-route", "/api/load?filepath=logo.png"}) {
            auto res = client.Get(target, way.headers);
            ASSERT_TRUE(res) << target << ": " << httplib::to_string(res.error());
            EXPECT_EQ(res->status, 403) << target;
            EXPECT_EQ(test::json_of(res), (json{{"detail", NO_TOKEN}})) << target;
        }
        auto save = client.Post("/api/save", way.headers, save_body, "application/json");
        ASSERT_TRUE(save) << httplib::to_string(save.error());
        EXPECT_EQ(save->status, 403);
        EXPECT_FALSE(fs::exists(made));
    }

    // The header lets a request in; a picture, which cannot send one, takes
    // the token in its query.
    auto by_header = bare().Get("/api/init_state", {{"Authorization", server().authorization()}});
    ASSERT_TRUE(by_header);
    EXPECT_EQ(by_header->status, 200);
    auto picture = bare().Get("/api/image?filepath=logo.png&token=" + server().token());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "PNGDATA");

    const std::string log = workspace().error_log();
    EXPECT_NE(log.find(" [ERROR] API Error [403] on POST /api/save - Detail: " + NO_TOKEN + "\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(server().token()), std::string::npos) << log;
    EXPECT_EQ(log.find(wrong_token()), std::string::npos) << log;
    EXPECT_TRUE(test::has_only_crlf_line_ends(log));
}

}  // namespace
}  // namespace orindel
