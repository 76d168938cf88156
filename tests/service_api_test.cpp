// The real orindel-server over loopback: routing, the UI folder, the request
// guard, the error log, and the front-end error reports.
#include <gtest/gtest.h>

#include <regex>

#include "support/packaged_program.h"
#include <nlohmann/json.hpp>

#include "support/server_process.h"
#include "support/workspace_server.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ServerOptions;
using test::ServerProcess;
using test::TempDir;
using test::write_file;

// Regex for the timestamp at the start of each log entry. It is joined with literal text, so
// brackets in that text have to be escaped.
const std::string TIME = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";

class ServiceApiTest : public ::testing::Test {
protected:
    test::WorkspaceServer ws;
};

// A 200 on the start page, the icon, an API route and a UI file must leave no error.log behind.
TEST_F(ServiceApiTest, ARunWithoutFailuresLeavesNoLog) {
    auto client = ws.server().client();
    for (const char* path : {"/", "/favicon.ico", "/api/init_state", "/static/js/main.js"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
    }
    EXPECT_FALSE(ws.server().error_log_exists());
}

TEST_F(ServiceApiTest, TheLogOfThePreviousRunIsGoneAfterTheNextStart) {
    // Stopping the server lets a stale log be planted in the program folder before the next start.
    ws.stop();
    write_file(ws.tool() / "error.log", "2020-01-01 00:00:00 [ERROR] old\n");
    // Calling server() again starts a fresh process, which removes the old log by start-up alone,
    // without any request.
    ws.server();
    EXPECT_FALSE(ws.error_log_exists());
}

TEST_F(ServiceApiTest, RoutingErrorsAnswerTheEnvelopeAndLogOnce) {
    // A trailing slash on /api/init_state is 404. /api/log/error accepts only POST, so GET gives
    // 405. Every bare or missing /static path is 404.
    struct Case {
        std::string method, path;
        int status;
        std::string detail;
    } cases[] = {
        {"GET", "/api/no-such-route", 404, "Not Found"},
        {"GET", "/api/init_state/", 404, "Not Found"},
        {"GET", "/api/log/error", 405, "Method Not Allowed"},
        {"DELETE", "/api/init_state", 405, "Method Not Allowed"},
        {"POST", "/favicon.ico", 405, "Method Not Allowed"},
        {"POST", "/static/js/main.js", 405, "Method Not Allowed"},
        {"GET", "/static/no-such-file.js", 404, "Not Found"},
        {"GET", "/static/js", 404, "Not Found"},
        {"GET", "/static/", 404, "Not Found"},
        {"GET", "/static", 404, "Not Found"},
    };
    // Built as one regex in request order, so the final match proves there is exactly one entry
    // per failed request and nothing else.
    std::string expected_log;
    auto client = ws.server().client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        httplib::Request req;
        req.method = c.method;
        req.path = c.path;
        // POST cases carry a JSON body and content type, as a real client request would.
        if (c.method == "POST") req.body = "{}", req.set_header("Content-Type", "application/json");
        auto res = client.send(req);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(json::parse(res->body), (json{{"detail", c.detail}}));
        // Even 405 answers carry no Allow header.
        EXPECT_FALSE(res->has_header("Allow"));
        // Dots in the paths stay unescaped; in the regex they match any character, including
        // themselves.
        expected_log += TIME + " \\[ERROR\\] API Error \\[" + std::to_string(c.status) + "\\] on " + c.method +
                        " " + c.path + " - Detail: " + c.detail + "\n";
    }
    EXPECT_TRUE(std::regex_match(ws.server().error_log(), std::regex(expected_log))) << ws.server().error_log();
}

TEST_F(ServiceApiTest, StartPageIconAndUiFiles) {
    auto client = ws.server().client();
    auto root = client.Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(root->body.find("<title>Orindel</title>"), std::string::npos);

    auto icon = client.Get("/favicon.ico");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->body, "");
    EXPECT_EQ(icon->get_header_value("Content-Type"), "image/x-icon");

    auto script = client.Get("/static/js/main.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(script->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_NE(script->get_header_value("Content-Security-Policy").find("script-src 'self';"), std::string::npos);
    auto css = client.Get("/static/css/app.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");

    // A second fetch with the validator is answered 304 without the bytes.
    httplib::Headers again{{"If-None-Match", script->get_header_value("ETag")}};
    // The ETag from the first response is sent back as If-None-Match.
    auto cached = client.Get("/static/js/main.js", again);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->status, 304);
    // The 304 answer does not create an error log.
    EXPECT_FALSE(ws.server().error_log_exists());
}

TEST_F(ServiceApiTest, RequestsFromOtherSitesAreRefused) {
    // The address the test client uses, from which a same-origin Origin value is built.
    const std::string own = "127.0.0.1:" + std::to_string(ws.server().port());
    struct Case {
        httplib::Headers headers;
        int status;
    } cases[] = {
        {{{"Host", "evil.example"}}, 403},
        {{{"Host", "evil.example:" + std::to_string(ws.server().port())}}, 403},
        {{{"Host", "localhost:" + std::to_string(ws.server().port())}}, 200},
        {{{"Origin", "http://evil.example"}}, 403},
        {{{"Origin", "null"}}, 403},
        {{{"Origin", "http://" + own}}, 200},
        {{{"Sec-Fetch-Site", "cross-site"}}, 403},
        {{{"Sec-Fetch-Site", "same-origin"}}, 200},
        {{{"Sec-Fetch-Site", "none"}}, 200},
        // A page on another port of 127.0.0.1 is the same site.
        {{{"Sec-Fetch-Site", "same-site"}}, 403},
        {{{"Origin", ""}}, 403},
        {{{"Sec-Fetch-Site", ""}}, 403},
        {{{"Origin", "http://" + own}, {"Origin", "http://evil.example"}}, 403},
        {{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Site", "cross-site"}}, 403},
        {{{"Host", own}, {"Host", "evil.example"}}, 403},
    };
    for (const Case& c : cases) {
        auto client = ws.server().client();
        auto res = client.Get("/api/init_state", c.headers);
        ASSERT_TRUE(res);
        std::string shown;
        // Lists the case's headers for the failure message, since the header set is all that
        // varies.
        for (const auto& [name, value] : c.headers) shown += name + ": " + value + "; ";
        EXPECT_EQ(res->status, c.status) << shown;
        if (c.status == 403) {
            // A refusal still uses the detail envelope, with a string detail.
            EXPECT_TRUE(json::parse(res->body)["detail"].is_string());
        }
    }
    // A refused POST never reaches its handler.
    auto client = ws.server().client();
    auto res = client.Post("/api/log/error", {{"Origin", "http://evil.example"}},
                           R"({"message":"m","source":"s","lineno":1,"colno":1,"error_str":"e"})",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    // The handler would have written a "Frontend JS Error" entry, so its absence shows the refusal
    // came first. The refused GETs above were logged as 403 API errors.
    EXPECT_EQ(ws.server().error_log().find("Frontend JS Error"), std::string::npos);
    EXPECT_NE(ws.server().error_log().find("API Error [403] on GET /api/init_state - Detail: "), std::string::npos);
}

TEST_F(ServiceApiTest, FrontendReportsAreWrittenAsOneEntry) {
    auto client = ws.server().client();
    // lineno arrives as the string "12" and colno as a number, and both are accepted. The trace
    // keeps its own line breaks and indentation, and a blank line closes the entry.
    auto res = client.Post("/api/log/error",
                           R"({"message":"x","source":"a.js","lineno":"12","colno":7,"error_str":"e\n    at f (a.js:1)\n    at g"})",
                           "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body), (json{{"status", "success"}}));
    EXPECT_TRUE(std::regex_match(ws.server().error_log(),
                                 std::regex(TIME + R"( \[ERROR\] \[Frontend JS Error\] x
  File: a.js, Line: 12, Col: 7
  Trace: e
    at f \(a.js:1\)
    at g

)"))) << ws.server().error_log();
}

TEST_F(ServiceApiTest, InvalidReportsAnswer422AndLogNothing) {
    auto client = ws.server().client();
    // A fractional lineno, a missing lineno, text that is not JSON and an empty body are all
    // refused, each with a detail array.
    for (const char* body : {R"({"message":"x","source":"a.js","lineno":12.5,"colno":7,"error_str":"e"})",
                             R"({"message":"x","source":"a.js","colno":7,"error_str":"e"})", "not json", ""}) {
        auto res = client.Post("/api/log/error", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << body;
        EXPECT_TRUE(json::parse(res->body)["detail"].is_array());
    }
    // A POST that declares no length at all counts as one without a body.
    httplib::Request req;
    // Built by hand so the request carries neither a body nor a Content-Length.
    req.method = "POST";
    req.path = "/api/log/error";
    auto res = client.send(req);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    // None of the refused reports reached the log.
    EXPECT_FALSE(ws.server().error_log_exists());
}

// No body of any size or shape ends the process: one nested past the
// reader's limit is refused like any body that is not readable JSON.
TEST_F(ServiceApiTest, DeeplyNestedBodiesAnswer422AndTheServiceLives) {
    // 100000 levels, far past the reader's nesting limit.
    const size_t levels = 100000;
    std::string deep = std::string(levels, '[') + std::string(levels, ']');
    std::string deep_objects;
    // The same depth with objects, each level {"a": …}, closed by 100000 braces.
    for (size_t i = 0; i < levels; ++i) deep_objects += R"({"a":)";
    deep_objects += "1" + std::string(levels, '}');
    for (const std::string& body : {deep, R"({"message": )" + deep + R"(, "source": "s", "lineno": 1, "colno": 1, "error_str": ""})",
                                    R"({"message": "x", "source": )" + deep_objects + "}"}) {
        auto res = ws.server().client().Post("/api/log/error", body, "application/json");
        ASSERT_TRUE(res) << body.substr(0, 40);
        EXPECT_EQ(res->status, 422) << body.substr(0, 40);
        // The third body also lacks lineno, colno and error_str, yet still reports json_invalid,
        // so the nesting limit is checked before the fields.
        EXPECT_EQ(json::parse(res->body)["detail"][0]["type"], "json_invalid");
    }
    // Nesting up to the limit is read as usual.
    std::string nested = R"({"message": "x", "source": "s", "lineno": 1, "colno": 1, "error_str": "e", "extra": )" +
                         std::string(200, '[') + std::string(200, ']') + "}";
    auto fine = ws.server().client().Post("/api/log/error", nested, "application/json");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, 200);
    // A closing GET confirms the process still answers after the deep bodies.
    auto alive = ws.server().client().Get("/api/init_state");
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->status, 200);
}

// A logged text from a request cannot start a line of its own, and a long
// path is cut.
TEST_F(ServiceApiTest, RequestTextsCannotForgeOrFloodLogEntries) {
    auto client = ws.server().client();
    // %0a, %0d and %1b decode to newline, carriage return and escape. The log writes them as the
    // two-character escapes \n, \r and \x1b, so the planted timestamp stays inside one entry.
    auto forged = client.Get("/api/nothing%0a2020-01-01%2000:00:00%20[ERROR]%20forged%0d%1b[31m");
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 404);
    std::string log = ws.server().error_log();
    EXPECT_TRUE(std::regex_match(
        log, std::regex(TIME + R"( \[ERROR\] API Error \[404\] on GET /api/nothing\\n2020-01-01 00:00:00 \[ERROR\] forged\\r\\x1b\[31m - Detail: Not Found\n)")))
        << log;

    auto report = client.Post("/api/log/error",
                              R"({"message":"m\n2020-01-01 00:00:00 [ERROR] forged","source":"a\r.js","lineno":1,"colno":2,"error_str":"e\n  at f"})",
                              "application/json");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 200);
    // Only the text added since the previous read is checked.
    std::string after = ws.server().error_log().substr(log.size());
    // In a report, message and source get the same escaping, while the trace keeps its real line
    // breaks.
    EXPECT_TRUE(std::regex_match(after, std::regex(TIME + R"( \[ERROR\] \[Frontend JS Error\] m\\n2020-01-01 00:00:00 \[ERROR\] forged
  File: a\\r.js, Line: 1, Col: 2
  Trace: e
  at f

)"))) << after;

    // "/api/" plus 8000 bytes makes an 8005-byte path.
    std::string long_path = "/api/" + std::string(8000, 'p');
    auto refused = client.Get(long_path, {{"Origin", "http://evil.example"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    std::string last = ws.server().error_log().substr(log.size() + after.size());
    // The logged path is cut, so the entry stays under 1000 bytes and states the full length as
    // "...(8005 bytes)".
    EXPECT_LT(last.size(), 1000u) << last.size();
    EXPECT_NE(last.find("...(8005 bytes)"), std::string::npos) << last;
    // Only the owner may read or write the log file.
    EXPECT_EQ(fs::status(ws.tool() / "error.log").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ServiceApiTest, APathTheSystemCannotRepresentEndsAsTheFrames500) {
    auto client = ws.server().client();
    // %00 puts a NUL byte in the path. The answer is a 500 with the internal-error prefix and
    // "embedded null byte", and the log entry is a "Server Error", not an "API Error".
    auto res = client.Get("/api/load?filepath=a%00b");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(json::parse(res->body), (json{{"detail", "サーバー内部エラー: embedded null byte"}}));
    EXPECT_NE(ws.server().error_log().find("[ERROR] Server Error on GET /api/load\n"), std::string::npos)
        << ws.server().error_log();
    // The review answers it the same way, before any settings or service are consulted.
    auto review = client.Post("/api/review", json{{"target_path", std::string("a\0b", 3)}}.dump(), "application/json");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->status, 500);
    EXPECT_EQ(json::parse(review->body), (json{{"detail", "サーバー内部エラー: embedded null byte"}}));
    EXPECT_NE(ws.server().error_log().find("[ERROR] Server Error on POST /api/review\n"), std::string::npos)
        << ws.server().error_log();

    // An empty path names the base folder, which is not a file.
    auto empty = client.Get("/api/load?filepath=");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 400);
    EXPECT_EQ(json::parse(empty->body), (json{{"detail", "指定されたパスはファイルではありません。"}}));
    auto missing = client.Get("/api/load");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 422);
}

// A path below a folder the service's user may not open counts as missing.
TEST(PathCheckAsAnotherUser, BelowAClosedFolderIsNotFound) {
    // Starting the service as nobody needs root to switch user, so other runs skip.
    if (geteuid() != 0) GTEST_SKIP() << "starting the service as another user needs root";
    test::WorkspaceServer workspace(test::as_user_nobody());
    write_file(workspace / "closed/inner.txt", "x");
    // owner_all leaves only the owner able to enter closed, so the service running as nobody
    // cannot reach inner.txt.
    fs::permissions(workspace / "closed", fs::perms::owner_all);
    auto res = workspace.client().Get("/api/load?filepath=closed/inner.txt");
    ASSERT_TRUE(res);
    // The access failure is answered as a missing file, 404 with the not-found detail, not as 403
    // or 500.
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(json::parse(res->body), (json{{"detail", "対象のファイルまたはフォルダが見つかりません。"}}));
}

// Packaged runs: the executable's folder is the program's folder and holds
// the UI folder.
class PackagedRunTest : public ::testing::Test {
protected:
    // Scratch folder holding the installed executable, its UI files and the files outside them.
    TempDir dir;
};

TEST_F(PackagedRunTest, ServesItsOwnUiFolderAndNeverAPathOutOfIt) {
    fs::path tool = dir / "tools/orindel";
    // A copy of the server binary whose folder becomes the program's folder.
    fs::path exe = test::install_executable(ORINDEL_SERVER_EXE, tool);
    write_file(tool / "app/static/index.html", "<p>packaged</p>");
    write_file(tool / "app/static/lib/vs/font.ttf", "TTF");
    write_file(dir / "secret.txt", "secret");
    // leak.txt is a link inside the UI folder that points to a file outside it.
    fs::create_symlink(dir / "secret.txt", tool / "app/static/leak.txt");
    // A sibling whose name starts with the UI folder's.
    write_file(tool / "app/static-old/secret.txt", "secret");
    // A working folder apart from the executable's folder, to show which one the service uses.
    fs::create_directories(dir / "elsewhere");

    ServerProcess server({.working_dir = dir / "elsewhere", .executable = exe.string()});
    auto client = server.client();
    auto root = client.Get("/");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->body, "<p>packaged</p>");
    auto font = client.Get("/static/lib/vs/font.ttf");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->get_header_value("Content-Type"), "font/ttf");
    // Traversal in plain, percent-encoded and backslash forms, the outward link, and paths into
    // static-old, whose name shares the UI folder's prefix. Each one must be 404 without any of
    // the file's content.
    for (const char* path : {"/static/leak.txt", "/static/../../../secret.txt", "/static/lib/../../../../secret.txt",
                             "/static/%2e%2e/%2e%2e/%2e%2e/secret.txt", "/static/lib%5c..%5c..%5csecret.txt",
                             "/static/../static-old/secret.txt", "/static/%2e%2e/static-old/secret.txt",
                             "/static/..%2fstatic-old/secret.txt"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
    // The program's folder is the executable's, not the working folder.
    EXPECT_TRUE(fs::exists(tool / "error.log"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere/error.log"));

    auto state = client.Get("/api/init_state");
    ASSERT_TRUE(state);
    // The default target is the program folder's parent, here "tools", with no open file.
    EXPECT_EQ(json::parse(state->body), (json{{"target_dir", (dir / "tools").string()}, {"open_file", ""}}));
}

TEST_F(PackagedRunTest, AMissingStartPageIsAnUnexpectedFailure) {
    fs::path tool = dir / "tool";
    fs::path exe = test::install_executable(ORINDEL_SERVER_EXE, tool);
    // The UI folder exists but holds no start page.
    fs::create_directories(tool / "app/static");
    ServerProcess server({.working_dir = tool, .executable = exe.string()});
    auto res = server.client().Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    // A missing start page gives 500 with the internal-error prefix and is logged as a Server
    // Error, not answered 404.
    EXPECT_TRUE(json::parse(res->body)["detail"].get<std::string>().starts_with("サーバー内部エラー: "));
    EXPECT_NE(server.error_log().find("[ERROR] Server Error on GET /\n"), std::string::npos);
}

TEST_F(PackagedRunTest, AMissingUiFolderStopsStartUpNamingTheFolder) {
    fs::path tool = dir / "tool";
    fs::path exe = test::install_executable(ORINDEL_SERVER_EXE, tool);
    // With no app/static at all, the process ends by itself with a nonzero exit code, writes
    // nothing to stdout, and names the expected folder on stderr.
    test::RunResult result = test::run_to_end(exe.string(), {}, tool);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find((tool / "app/static").string()), std::string::npos) << result.err;
}

}  // namespace
}  // namespace orindel
