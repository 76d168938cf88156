// The Gemini and OpenAI streaming clients: their event-stream rules as pure
// functions, and whole exchanges with a local stand-in for each service,
// including every failure marker with its log line and the API key kept out
// of the log.
#include <gtest/gtest.h>

#include <regex>

#include "app/platform/error_log.h"
#include "app/services/ai/gemini_client.h"
#include "app/services/ai/openai_client.h"
#include "support/event_stream_server.h"
#include "support/raw_listener.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

using namespace std::chrono_literals;
using test::EventStreamServer;
using test::gemini_event;
using test::openai_event;
using test::ScriptedAnswer;
using Kind = EventLine::Kind;

// U+26A0 followed by the variation selector U+FE0F, which asks for the emoji form of the warning
// sign. Every marker below starts with it.
const std::string WARNING_SIGN = "\u26A0\uFE0F";
// Each marker begins with two line breaks and is bracketed, so it stands apart from the text
// streamed before it. Gemini and OpenAI use different wording for a timeout.
const std::string GEMINI_TIMEOUT_MARKER =
    "\n\n[" + WARNING_SIGN + " 回線が切断されたか、タイムアウトしました。ここまで取得したデータを表示します]";
const std::string OPENAI_TIMEOUT_MARKER = "\n\n[" + WARNING_SIGN + " タイムアウトしました。通信が途中で切断されました]";

// A read limit of 500 ms makes the 3 s pauses in the cases time out within a second. The expected
// log lines quote this same "500 milliseconds".
TransferSettings quick() {
    TransferSettings settings;
    settings.limits = {.connect = 2s, .read = 500ms, .write = 2s};
    return settings;
}

// The sink appends each chunk and returns true, so streaming continues until the client itself
// stops. The chunks come back in arrival order.
std::vector<std::string> collect(const std::function<void(const TextSink&)>& run) {
    std::vector<std::string> chunks;
    run([&](std::string_view chunk) {
        chunks.emplace_back(chunk);
        return true;
    });
    return chunks;
}

// Each case is consumed by exchange, which moves the scripted answer out, so a case can run only
// once.
struct ExchangeCase {
    const char* name;
    ScriptedAnswer answer;
    std::vector<std::string> chunks;
    // Messages as logged() returns them, with stamps removed and one line break after each entry.
    std::string log;  // the log's messages
};

// The error log of the test process, in a fresh folder for each test.
class StreamingClients : public ::testing::Test {
protected:
    // Routes this process's error log into the test's own temporary folder.
    void SetUp() override { error_log().attach(dir / "error.log"); }
    // Attaching an empty path detaches the log file again.
    void TearDown() override { error_log().attach({}); }  // entries are dropped again

    // The log's messages without their time stamp and level.
    std::string logged() const {
        // Removes a "date time [ERROR] " prefix at the start or after a line break, keeping that
        // break through $1. An entry whose message spans several lines keeps its inner lines,
        // because only lines that begin with a stamp change.
        static const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] )");
        return std::regex_replace(test::read_file(dir / "error.log"), stamp, "$1");
    }

    // One exchange with a stand-in giving `c.answer`: the chunks and the log
    // are the case's, and the key is nowhere in the log. Returns what the
    // stand-in was sent.
    test::SeenRequest exchange(ExchangeCase& c, const std::string& key,
                               const std::function<void(const std::string& base_url, const TextSink&)>& call) {
        // Attaching again for each case lets every case compare the log against its own entries
        // only.
        error_log().attach(dir / "error.log");
        // The local server answers exactly one request with the scripted answer and records what
        // it received.
        EventStreamServer server(std::move(c.answer));
        auto chunks = collect([&](const TextSink& sink) { call(server.base_url(), sink); });
        EXPECT_EQ(chunks, c.chunks) << c.name;
        std::string log = logged();
        EXPECT_EQ(log, c.log) << c.name;
        // The key must appear nowhere in the log, even when the service echoes it back.
        EXPECT_EQ(log.find(key), std::string::npos) << c.name;
        auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u) << c.name;
        // Returns the first request seen, or an empty one when none arrived, so the caller's
        // checks fail instead of the call.
        return requests.empty() ? test::SeenRequest{} : requests.front();
    }

    test::TempDir dir;
};

// ---- The rules of each event stream ---------------------------------------

struct LineCase {
    std::string line;
    Kind kind;
    std::string text;
};

// Takes a plain function pointer, so the same table runner serves both read_gemini_line and
// read_openai_line.
void expect_readings(EventLine (*read_line)(std::string_view), const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        EventLine got = read_line(c.line);
        EXPECT_EQ(got.kind, c.kind) << c.line;
        EXPECT_EQ(got.text, c.text) << c.line;
    }
}

// "generateContent" becomes "streamGenerateContent" everywhere in the address, including in a path
// segment. Any existing query is dropped, and "alt=sse&key=K" is appended. The key is appended
// unencoded, and left out entirely when it is empty.
TEST(GeminiRules, TheStreamingAddressComesFromTheEndpoint) {
    struct Case {
        std::string endpoint, key, address;
    } cases[] = {
        {"https://g.example/v1beta/models/m:generateContent", "K",
         "https://g.example/v1beta/models/m:streamGenerateContent?alt=sse&key=K"},
        {"https://g.example/v1beta/models/m:generateContent?key=old&alt=json", "K",
         "https://g.example/v1beta/models/m:streamGenerateContent?alt=sse&key=K"},
        {"http://127.0.0.1:9/generateContent/m:generateContent", "a b&c",
         "http://127.0.0.1:9/streamGenerateContent/m:streamGenerateContent?alt=sse&key=a b&c"},
        {"http://127.0.0.1:9/v1beta/models/m:generateContent", "",
         "http://127.0.0.1:9/v1beta/models/m:streamGenerateContent?alt=sse"},  // a local server without a key
    };
    for (const Case& c : cases) EXPECT_EQ(gemini_streaming_address(c.endpoint, c.key), c.address);
}

TEST(GeminiRules, TheBodyHoldsThePromptAndTheSafetySetting) {
    // The prompt is escaped as a JSON string, with non-ASCII characters left as UTF-8. The single
    // safety setting is always part of the body.
    EXPECT_EQ(gemini_request_body("見て \"x\""),
              R"({"contents":[{"parts":[{"text":"見て \"x\""}]}],)"
              R"("safetySettings":[{"category":"HARM_CATEGORY_DANGEROUS_CONTENT","threshold":"BLOCK_ONLY_HIGH"}]})");
}

// Only the exact lowercase prefix "data: " counts. "[DONE]" with trailing blanks ends the stream.
// Any JSON that fails to parse is Ignored, including an overflowing number or a trailing comma.
// Text is taken only when the first candidate's first part holds a string "text" member. Of
// duplicate members, the last one wins, and an empty string is still Text.
TEST(GeminiRules, OnlyTheFirstPartOfTheFirstCandidateOfADataLineCarriesText) {
    const std::string hello = R"({"candidates":[{"content":{"parts":[{"text":"Hi"}]}}]})";
    expect_readings(read_gemini_line, {
        {"data: " + hello, Kind::Text, "Hi"},
        {"data:  " + hello + " \t", Kind::Text, "Hi"},  // parsed untrimmed: JSON's own white space
        {"data:" + hello, Kind::Ignored, ""},
        {"Data: " + hello, Kind::Ignored, ""},
        {"data: [DONE]  ", Kind::Done, ""},
        {"data: {\"candidates\":[]}", Kind::Ignored, ""},
        {R"(data: {"candidates":[{"content":{"parts":[{"inlineData":{}},{"text":"second"}]}}]})", Kind::Ignored, ""},
        {R"(data: {"candidates":[{"finishReason":"SAFETY"},{"content":{"parts":[{"text":"x"}]}}]})", Kind::Ignored, ""},
        {R"(data: {"candidates":[{"content":{"parts":[{"text":42}]}}]})", Kind::Ignored, ""},
        {R"(data: {"candidates":{"0":{}}})", Kind::Ignored, ""},
        {R"(data: {"candidates":[{"content":{"parts":[{"text":"a\"\\\u3042\ud83d\ude00\n"}]}}]})", Kind::Text,
         "a\"\\\u3042\U0001F600\n"},
        {R"(data: {"candidates":[{"content":{"parts":[{"text":"old"}]}}],"candidates":[{"content":{"parts":[{"text":"new"}]}}]})",
         Kind::Text, "new"},  // of two members of one name the last counts
        {R"(data: {"candidates":[{"content":{"parts":[{"text":"x","text":null}]}}]})", Kind::Ignored, ""},
        {R"(data: {"candidates":[{"content":{"parts":[{"text":""}]}}]})", Kind::Text, ""},
        {"data: \xEF\xBB\xBF" + hello, Kind::Text, "Hi"},  // a byte-order mark, as the general reader allows
        {R"(data: {"candidates":[{"content":{"parts":[{"text":"x"}]}}],"usage":1e999})", Kind::Ignored, ""},
        {R"(data: {"candidates":[{"content":{"parts":[{"text":"x"}]}}],})", Kind::Ignored, ""},
        {R"(data: {"error":{"code":503,"message":"overloaded","status":"UNAVAILABLE"}})", Kind::Ignored, ""},
        {"data: {broken", Kind::Ignored, ""},
        {"event: message", Kind::Ignored, ""},
        {": keep-alive", Kind::Ignored, ""},
        {"", Kind::Ignored, ""},
    });
}

// A fixed system message comes before the user's prompt, and "stream" is always true.
TEST(OpenAiRules, TheBodyHoldsModelMessagesAndStream) {
    EXPECT_EQ(openai_request_body("p", "gpt-x"),
              R"({"model":"gpt-x","messages":[{"role":"system","content":"あなたは優秀なエンジニアです。)"
              R"(挨拶や前置き、結びの言葉を排除し、直接Markdownのみを出力してください。"},)"
              R"({"role":"user","content":"p"}],"stream":true})");
}

// Unlike Gemini, the payload after "data: " is trimmed before parsing, and an empty content string
// is Ignored rather than Text. Anything after the JSON value, or a top-level array, makes the
// whole line Ignored.
TEST(OpenAiRules, TheTrimmedDataIsParsedAndOnlyNonEmptyContentCarriesText) {
    expect_readings(read_openai_line, {
        {R"(data: {"choices":[{"delta":{"content":"Hi"}}]})", Kind::Text, "Hi"},
        {R"(data:   {"choices":[{"delta":{"content":" x "}}]}   )", Kind::Text, " x "},
        {"data: [DONE]   ", Kind::Done, ""},
        {"data:  [DONE]", Kind::Done, ""},
        {"data:[DONE]", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{"content":null}}]})", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{"content":""}}]})", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})", Kind::Ignored, ""},
        {R"(data: {"choices":[]})", Kind::Ignored, ""},
        {R"(data: {"choices":null})", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":null}]})", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{"content":7}}]})", Kind::Ignored, ""},
        {R"(data: {"usage":{}})", Kind::Ignored, ""},
        {R"(data: [{"choices":[]}])", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{"content":"\u3042\ud83d\ude00\t"}}]})", Kind::Text, "\u3042\U0001F600\t"},
        {R"(data: {"choices":[{"delta":{"content":"a","content":""}}]})", Kind::Ignored, ""},
        {R"(data: {"choices":[{"delta":{"content":"a"}}],"choices":[{"delta":{"content":"b"}}]})", Kind::Text, "b"},
        {R"(data: {"choices":[{"delta":{"content":"a"}}]} x)", Kind::Ignored, ""},
        {R"(data: {"error":{"message":"rate limited","type":"requests"}})", Kind::Ignored, ""},
        {"data: {broken", Kind::Ignored, ""},
        {"id: 3", Kind::Ignored, ""},
    });
}

// ---- Whole exchanges ------------------------------------------------------

const std::string GEMINI_KEY = "AIzaGEMINI-test-key";
// The two keys differ, so a leak of either one into the log is caught separately.
const std::string OPENAI_KEY = "sk-OPENAI-test-key";

// Every failure below gives exactly one chunk holding a marker, and one log line with the same
// text. Any chunks streamed before a timeout are kept in front of its marker.
TEST_F(StreamingClients, GeminiExchanges) {
    const std::string error_document = "{\n  \"error\": {\n    \"code\": 400,\n    \"message\": \"API key not valid.\"\n  }\n}\n";
    // The second case uses CRLF line endings. A 302 is reported as an error, not followed. In the
    // last case the service repeats the key, and it reaches both the chunk and the log as "***".
    ExchangeCase cases[] = {
        {"a normal stream",
         {.pieces = {{0ms, gemini_event("Hello")}, {20ms, gemini_event(", 世界")}}},
         {"Hello", ", 世界"}, ""},
        {"events without text",
         {.pieces = {{0ms, "data: {\"promptFeedback\":{\"blockReason\":\"SAFETY\"}}\r\n\r\n"}}},
         {}, ""},
        {"lines to skip in the middle",
         {.pieces = {{0ms, gemini_event("a")},
                     {0ms, "data: {broken\n\n"},
                     {0ms, "data: {\"candidates\":[{\"content\":{\"parts\":[{\"functionCall\":{}}]}}]}\n\n"},
                     {0ms, "data:" + gemini_event("no space").substr(6)},
                     {0ms, "event: x\nid: 1\n: comment\nretry: 5\n\n"},
                     {0ms, gemini_event("b")}}},
         {"a", "b"}, ""},
        {"[DONE] ends the reading",
         {.pieces = {{0ms, gemini_event("a")}, {0ms, "data: [DONE]\n\n"}, {0ms, gemini_event("never")}}},
         {"a"}, ""},
        {"400 with its document",
         {.status = 400, .content_type = "application/json", .pieces = {{0ms, error_document}}},
         {"\n\n[" + WARNING_SIGN + " Gemini API エラー (400): " + error_document + "]"},
         "[Gemini API Error 400] " + error_document + "\n"},
        {"302 is not followed",
         {.status = 302, .content_type = "text/html", .headers = {{"Location", "/v1beta/other"}},
          .pieces = {{0ms, "<a href=\"/v1beta/other\">moved</a>"}}},
         {"\n\n[" + WARNING_SIGN + " Gemini API エラー (302): <a href=\"/v1beta/other\">moved</a>]"},
         "[Gemini API Error 302] <a href=\"/v1beta/other\">moved</a>\n"},
        {"a pause longer than the read limit",
         {.pieces = {{0ms, gemini_event("before")}, {3s, gemini_event("after")}}},
         {"before", GEMINI_TIMEOUT_MARKER},
         "[Gemini Timeout Error] Read timed out: no data from the service for 500 milliseconds\n"},
        {"an error document that repeats the key",
         {.status = 400, .pieces = {{0ms, "key " + GEMINI_KEY + " is invalid"}}},
         {"\n\n[" + WARNING_SIGN + " Gemini API エラー (400): key *** is invalid]"},
         "[Gemini API Error 400] key *** is invalid\n"},
    };
    // Besides chunks and log, each case checks what was sent. The address carries alt=sse and the
    // key, the content type is JSON, and the body is exactly gemini_request_body of the prompt.
    for (ExchangeCase& c : cases) {
        test::SeenRequest sent = exchange(c, GEMINI_KEY, [](const std::string& base_url, const TextSink& sink) {
            stream_gemini_api("プロンプト", GEMINI_KEY, base_url + "/v1beta/models/gemini-x:generateContent", sink,
                              quick());
        });
        EXPECT_EQ(sent.target, "/v1beta/models/gemini-x:streamGenerateContent?alt=sse&key=" + GEMINI_KEY);
        EXPECT_EQ(sent.headers.find("Content-Type")->second, "application/json");
        EXPECT_EQ(sent.body, gemini_request_body("プロンプト"));
    }
}

TEST_F(StreamingClients, OpenAiExchanges) {
    const std::string wrong_key = "{\n    \"error\": {\n        \"message\": \"Incorrect API key provided\",\n"
                                  "        \"code\": \"invalid_api_key\"\n    }\n}\n";
    // The first event has an empty content string and so yields no chunk. "[DONE]" followed by
    // blanks still ends the reading, so "never" is not delivered.
    ExchangeCase cases[] = {
        {"a normal stream with [DONE] and trailing blanks",
         {.pieces = {{0ms, "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n"},
                     {0ms, openai_event("Hello")},
                     {20ms, openai_event(", 世界")},
                     {0ms, "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n"},
                     {0ms, "data: [DONE]   \n\n"},
                     {0ms, openai_event("never")}}},
         {"Hello", ", 世界"}, ""},
        {"lines to skip in the middle",
         {.pieces = {{0ms, openai_event("a")},
                     {0ms, "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n\n"},
                     {0ms, "data: {\"choices\":[]}\n\n"},
                     {0ms, "data: not json\n\n"},
                     {0ms, "data:" + openai_event("no space").substr(6)},
                     {0ms, openai_event("b")}}},
         {"a", "b"}, ""},
        {"401 for a wrong key",
         {.status = 401, .content_type = "application/json", .pieces = {{0ms, wrong_key}}},
         {"\n\n[" + WARNING_SIGN + " OpenAI API エラー (401): " + wrong_key + "]"},
         "[OpenAI API Error 401] " + wrong_key + "\n"},
        {"a pause longer than the read limit",
         {.pieces = {{0ms, openai_event("before")}, {3s, openai_event("after")}}},
         {"before", OPENAI_TIMEOUT_MARKER},
         "[OpenAI Timeout Error] Read timed out: no data from the service for 500 milliseconds\n"},
    };
    for (ExchangeCase& c : cases) {
        test::SeenRequest sent = exchange(c, OPENAI_KEY, [](const std::string& base_url, const TextSink& sink) {
            stream_openai_api("プロンプト", OPENAI_KEY, "gpt-x", sink, base_url, quick());
        });
        // The client appends "/v1/chat/completions" to the base address. The key travels only in
        // the Authorization header, never in the address.
        EXPECT_EQ(sent.target, "/v1/chat/completions");
        EXPECT_EQ(sent.headers.find("Authorization")->second, "Bearer " + OPENAI_KEY);
        EXPECT_EQ(sent.headers.find("Content-Type")->second, "application/json");
        EXPECT_EQ(sent.body, openai_request_body("プロンプト", "gpt-x"));
    }
}

// Both clients turn a refused connection into one chunk: a marker wrapping the transport's error
// text. Their log line is a fixed prefix followed by that same text.
TEST_F(StreamingClients, AnUnreachableServiceGivesOneConnectionMarkerAndItsLogLine) {
    // unused_port gives a port with no listener, so connecting is refused.
    std::string base = "http://127.0.0.1:" + std::to_string(test::unused_port());
    struct Case {
        const char* name;
        std::function<void(const TextSink&)> run;
        std::string marker_start, log_start, key;
    } cases[] = {
        {"Gemini",
         [&](const TextSink& sink) {
             stream_gemini_api("p", GEMINI_KEY, base + "/v1beta/models/m:generateContent", sink, quick());
         },
         "\n\n[" + WARNING_SIGN + " 通信エラーが発生しました: ", "[Gemini Connection Error] ", GEMINI_KEY},
        {"OpenAI", [&](const TextSink& sink) { stream_openai_api("p", OPENAI_KEY, "m", sink, base, quick()); },
         "\n\n[" + WARNING_SIGN + " OpenAI 通信エラー: ", "[OpenAI Connection Error] ", OPENAI_KEY},
    };
    for (const Case& c : cases) {
        error_log().attach(dir / "error.log");
        auto chunks = collect(c.run);
        ASSERT_EQ(chunks.size(), 1u) << c.name;
        ASSERT_TRUE(chunks[0].starts_with(c.marker_start) && chunks[0].ends_with("]")) << chunks[0];
        // Cuts the error text out of the marker by dropping the marker's start and the final "]".
        std::string error = chunks[0].substr(c.marker_start.size(), chunks[0].size() - c.marker_start.size() - 1);
        EXPECT_NE(error.find("Failed to connect"), std::string::npos) << error;
        // The log must carry exactly the error text the user was shown.
        EXPECT_EQ(logged(), c.log_start + error + "\n") << c.name;
        EXPECT_EQ(logged().find(c.key), std::string::npos);
    }
}

// The sink returns false after the first chunk, as when the page that reads the answer has closed.
TEST_F(StreamingClients, WhenThePageHasGoneTheServiceConnectionIsClosedWithoutAMarker) {
    std::vector<test::Piece> pieces{{0ms, gemini_event("first")}};
    // The remaining 100 events are 100 ms apart, about 10 s in all, so a departure seen within 5 s
    // means the client closed early.
    for (int i = 0; i < 100; ++i) pieces.push_back({100ms, gemini_event("more")});
    EventStreamServer server(ScriptedAnswer{.pieces = pieces});
    std::vector<std::string> chunks;
    stream_gemini_api("p", GEMINI_KEY, server.base_url() + "/v1beta/models/m:generateContent",
                      [&](std::string_view chunk) {
                          chunks.emplace_back(chunk);
                          return false;  // the page is gone
                      },
                      quick());
    EXPECT_EQ(chunks, std::vector<std::string>{"first"});
    EXPECT_TRUE(server.client_went_away(5s));
    // Stopping on purpose is no failure: nothing is logged and no marker is sent.
    EXPECT_EQ(logged(), "");
}

}  // namespace
}  // namespace orindel
