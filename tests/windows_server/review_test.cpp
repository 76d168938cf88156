// Reviews through the Windows server's own HTTP client (WinHTTP) under Wine,
// against a stand-in for the AI service in this test process that config.ini
// points to: the streamed text of both providers, and the failure markers of
// an error status and of an address where nothing listens. Every address is
// on this machine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/event_stream_server.h"
#include "support/raw_listener.h"
#include "support/temp_dir.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::EventStreamServer;
using test::ScriptedAnswer;

// The keys must never appear in the error log; the failure test searches the log for both.
const std::string GEMINI_KEY = "AIzaGEMINI-windows-key";
const std::string OPENAI_KEY = "sk-OPENAI-windows-key";
// Opens each failure marker, after "\n\n[", in the body of the failure test.
const std::string WARNING_SIGN = "\u26A0\uFE0F";
// The Gemini key travels in the query string, so the request target itself contains it.
const std::string GEMINI_METHOD =
    "/v1beta/models/gemini-3.5-flash-lite:streamGenerateContent?alt=sse&key=" + GEMINI_KEY;
// The file under review, and its unit at the end of the prompt (line ends made LF).
const std::string REVIEWED = "proj/main.py";
// main.py is written with CR LF in SetUp; this unit expects LF, so the server converts line ends
// before it builds the prompt.
const std::string REVIEWED_UNIT = "/* === File: main.py === */\nprint(1)\nprint(2)\n\n\n";

// CR LF INI text whose base_url sends Gemini requests to the local EventStreamServer.
std::string gemini_settings(const std::string& base_url) {
    return "[AI]\r\nprovider = gemini\r\n\r\n[GEMINI]\r\napi_key = " + GEMINI_KEY + "\r\nbase_url = " + base_url +
           "\r\n";
}

// The OpenAI settings carry a Gemini key too, so a case of either provider checks that neither key
// leaks into the log.
std::string openai_settings(const std::string& base_url) {
    return "[AI]\r\nprovider = openai\r\n\r\n[GEMINI]\r\napi_key = " + GEMINI_KEY + "\r\n\r\n[OPENAI]\r\napi_key = " +
           OPENAI_KEY + "\r\nbase_url = " + base_url + "\r\n";
}

// Every review starts the server afresh with its case's settings, which it reads
// at its start.
class WindowsServerReview : public test::WindowsServerSuite {
protected:
    // The file is written only when not skipped: a skipped suite has no workspace, and workspace()
    // would dereference null.
    void SetUp() override {
        WindowsServerSuite::SetUp();
        if (!IsSkipped()) test::write_file(workspace().base() / REVIEWED, "print(1)\r\nprint(2)\r\n");
    }

    // Stopping before config.ini is rewritten makes the next request start a new process, which
    // reads the new settings.
    static httplib::Result review_with(const std::string& settings) {
        workspace().stop();
        test::write_file(workspace().tool() / "config.ini", settings);
        auto client = workspace().server().client();
        const std::string target = test::windows_path(workspace().base() / REVIEWED);
        return test::post_json(client, "/api/review", {{"target_path", target}});
    }
};

// The prompt that reached the stand-in, from either provider's request.
std::string sent_prompt(const test::SeenRequest& sent) {
    // Parsing without exceptions gives a discarded value on bad JSON; contains() is then false for
    // both keys, so the raw body is reported.
    json body = json::parse(sent.body, nullptr, false);
    if (body.contains("contents")) return body["contents"][0]["parts"][0]["text"];
    // The OpenAI request carries the prompt in its second message.
    if (body.contains("messages")) return body["messages"][1]["content"];
    return "(no prompt in " + sent.body + ")";
}

// The 300ms pauses split the answer over separate network writes; the body must be the
// concatenated text without the "[DONE]" line.
TEST_F(WindowsServerReview, TheAnswerStreamsFromEitherProvider) {
    EventStreamServer gemini(ScriptedAnswer{.pieces = {{0ms, test::gemini_event("# レビュー\n")},
                                                       {300ms, test::gemini_event("本文")},
                                                       {0ms, "data: [DONE]\n\n"}}});
    EventStreamServer openai(ScriptedAnswer{.pieces = {{0ms, test::openai_event("Hello")},
                                                       {300ms, test::openai_event(" 世界")},
                                                       {0ms, "data: [DONE]\n\n"}}});
    struct Case {
        const char* name;
        std::string settings;
        // A reference, so that the requests the service received can be counted after the review.
        const EventStreamServer& service;
        std::string body;
        std::string target;
        std::string authorization;  // empty: no such header
    } cases[] = {
        {"Gemini", gemini_settings(gemini.base_url()), gemini, "# レビュー\n本文", GEMINI_METHOD, ""},
        {"OpenAI", openai_settings(openai.base_url()), openai, "Hello 世界", "/v1/chat/completions",
         "Bearer " + OPENAI_KEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = review_with(c.settings);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream; charset=utf-8");
        EXPECT_EQ(res->body, c.body);
        // Each provider has its own server, so exactly one request per case proves no retry or
        // second call.
        ASSERT_EQ(c.service.requests().size(), 1u);
        const test::SeenRequest sent = c.service.requests().back();
        EXPECT_EQ(sent.target, c.target);
        // Gemini must send no Authorization header, since its key is in the query string; OpenAI
        // sends the key as a Bearer token.
        EXPECT_EQ(sent.headers.count("Authorization") ? sent.headers.find("Authorization")->second : "",
                  c.authorization);
        EXPECT_TRUE(sent_prompt(sent).ends_with(REVIEWED_UNIT)) << sent_prompt(sent);
        EXPECT_FALSE(workspace().error_log_exists()) << workspace().error_log();
    }
}

// A failing service still yields status 200: the failure is reported as a marker in the streamed
// body and as a line in the error log.
TEST_F(WindowsServerReview, FailuresOfTheServiceEndTheBodyWithTheirMarker) {
    EventStreamServer bad_request(ScriptedAnswer{.status = 400, .pieces = {{0ms, "{\"error\": \"bad\"}"}}});
    EventStreamServer wrong_key(ScriptedAnswer{.status = 401, .pieces = {{0ms, "{\"error\": \"key\"}"}}});
    // A port that nothing listens on, so the connection is refused.
    const std::string refused_base = "http://127.0.0.1:" + std::to_string(test::unused_port());
    struct Case {
        const char* name;
        std::string settings;
        std::string body_start;
        std::string log_line_start;
    } cases[] = {
        {"Gemini 400", gemini_settings(bad_request.base_url()),
         "\n\n[" + WARNING_SIGN + " Gemini API エラー (400): {\"error\": \"bad\"}]",
         "[Gemini API Error 400] {\"error\": \"bad\"}\r\n"},
        {"OpenAI 401", openai_settings(wrong_key.base_url()),
         "\n\n[" + WARNING_SIGN + " OpenAI API エラー (401): {\"error\": \"key\"}]",
         "[OpenAI API Error 401] {\"error\": \"key\"}\r\n"},
        {"Gemini unreachable", gemini_settings(refused_base),
         "\n\n[" + WARNING_SIGN + " 通信エラーが発生しました: ", "[Gemini Connection Error] Failed to connect"},
        {"OpenAI unreachable", openai_settings(refused_base), "\n\n[" + WARNING_SIGN + " OpenAI 通信エラー: ",
         "[OpenAI Connection Error] Failed to connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = review_with(c.settings);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
        EXPECT_TRUE(res->body.starts_with(c.body_start)) << res->body;
        const std::string log = workspace().error_log();
        // The log line names the provider and the service's status, or the connection failure.
        EXPECT_NE(log.find(" [ERROR] " + c.log_line_start), std::string::npos) << log;
        // "API Error [" is the form of a logged error answer of the server itself (see the 403 in
        // the startup test); here the server answered 200, so no such line may appear.
        EXPECT_EQ(log.find("API Error ["), std::string::npos) << log;
        EXPECT_EQ(log.find(GEMINI_KEY), std::string::npos) << log;
        EXPECT_EQ(log.find(OPENAI_KEY), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace orindel
