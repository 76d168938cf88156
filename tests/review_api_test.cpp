// POST /api/review on the real service, with a local stand-in for the AI
// service that config.ini points to: the order of the checks, the prompt, the
// folder gathering, the live stream for both providers, failure markers, and
// the connection to the service closing when the page goes away.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/event_stream_server.h"
#include "support/raw_listener.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test::EventStreamServer;
using test::gemini_event;
using test::openai_event;
using test::ScriptedAnswer;
using test::write_file;

// Distinct key texts, so the logs can be searched for them to check that no key is ever written
// there.
const std::string GEMINI_KEY = "AIzaGEMINI-review-key";
const std::string OPENAI_KEY = "sk-OPENAI-review-key";
// The warning sign that opens every failure marker in a streamed body.
const std::string WARNING_SIGN = "\u26A0\uFE0F";
// An accepted address off this machine that can never be reached (.invalid
// names never resolve): requests that must not leave use it.
const std::string REMOTE_BASE = "https://ai-service.invalid";
// Placed between the instruction and the file units in every prompt the service sends.
const std::string PROMPT_RULES =
    "\n\n【重要】挨拶、前置き、結論のまとめは不要です。直接Markdownのみを出力してください。\n\n【ソースコード】\n";
// Used when doc_type is missing or is not one of the exact names "test", "spec" or "manual".
const std::string REVIEW_INSTRUCTION =
    "以下のソースコードをレビューし、1.セキュリティ脆弱性、2.バグや改善点、3.可読性向上のリファクタリング案を出力してください。";

// `more` lands inside [GEMINI] just before base_url, for example "model = x\n". An empty key still
// writes the line "api_key = ".
std::string gemini_settings(const std::string& base_url, const std::string& key = GEMINI_KEY,
                            const std::string& more = "") {
    return "[AI]\nprovider = gemini\n\n[GEMINI]\napi_key = " + key + "\n" + more + "base_url = " + base_url +
           "\n";
}

// The Gemini key is always present, so a provider that does not exactly equal "openai" still
// reaches Gemini with a key. The first lowercase "openai" in this text is the provider value.
std::string openai_settings(const std::string& base_url, const std::string& key = OPENAI_KEY,
                            const std::string& more = "") {
    return "[AI]\nprovider = openai\n\n[GEMINI]\napi_key = " + GEMINI_KEY + "\n\n[OPENAI]\napi_key = " + key +
           "\n" + more + "base_url = " + base_url + "\n";
}

// The program's folder "tool" in a fresh folder, with projects beside it.
class ReviewApi : public ::testing::Test {
protected:
    // A fresh start with these settings.
    void start(const std::string& settings) {
        // Stops the running service so the next start reads the config.ini written here; calling
        // ws.server() then brings it up again.
        ws.stop();
        write_file(ws.tool() / "config.ini", settings);
        ws.server();
    }

    // doc_type is left out of the body when empty, so that case checks the service's own default.
    httplib::Result review(const std::string& target_path, const std::string& doc_type = "") {
        json body = {{"target_path", target_path}};
        if (!doc_type.empty()) body["doc_type"] = doc_type;
        auto client = ws.server().client();
        return test::post_json(client, "/api/review", body);
    }

    std::string log() const { return ws.error_log(); }

    // Declared before `root`, because `root` is initialized from ws.base() and members are built
    // in declaration order.
    test::WorkspaceServer ws{test::ServerStart::OnFirstUse};
    const fs::path root = ws.base();
};

// The prompt that reached the stand-in.
std::string sent_prompt(const EventStreamServer& service) {
    // Reads the last request only. A Gemini body carries contents[0].parts[0].text; otherwise the
    // OpenAI messages[1].content is taken. "(nothing sent)" makes a failed comparison readable.
    auto requests = service.requests();
    if (requests.empty()) return "(nothing sent)";
    json body = json::parse(requests.back().body);
    return body.contains("contents") ? body["contents"][0]["parts"][0]["text"] : body["messages"][1]["content"];
}

TEST_F(ReviewApi, PathCodeAndKeyAreCheckedInThatOrderBeforeAnythingIsSent) {
    EventStreamServer service(ScriptedAnswer{.pieces = {{0ms, gemini_event("never")}}});
    struct Case {
        const char* name;
        std::string settings;
        std::string target;
        int status;
        std::string detail;
        // An empty text is found in any log, so those cases only check the "API Error" line.
        std::string logged_line;  // besides the frame's "API Error" line
    } cases[] = {
        {"a missing path comes before a missing key", gemini_settings(service.base_url(), ""), "proj/missing.py",
         404, test::PATH_NOT_FOUND, ""},
        {"a folder of sub-folders has no code", gemini_settings(service.base_url(), ""), "proj/only_folders", 404,
         "読み込めるコードがありません。", ""},
        {"a folder without source files has no code", gemini_settings(service.base_url()), "proj/notes", 404,
         "読み込めるコードがありません。", ""},
        {"a single file that is not UTF-8", gemini_settings(service.base_url()), "proj/image.png", 500,
         "ファイルの読み込みに失敗しました。",
         "File Read Error: 'utf-8' codec can't decode byte 0x89 in position 0: invalid start byte\n"},
        // Only a model server on a loopback host is asked without a key.
        {"Gemini without its key", gemini_settings(REMOTE_BASE, ""), "proj/app/main.py", 400,
         "Gemini APIキーが未設定です。", ""},
        {"OpenAI without its key", openai_settings(REMOTE_BASE, ""), "proj/app/main.py", 400,
         "OpenAI APIキーが未設定です。", ""},
        {"a base address that is not accepted", gemini_settings("http://192.0.2.1"), "proj/app/main.py", 500,
         "base_url in section [GEMINI] of config.ini: only https addresses are accepted, and http only to a "
         "loopback host",
         "Review API Setup Error: base_url in section [GEMINI] of config.ini: only https addresses are accepted, "
         "and http only to a loopback host\nTraceback (innermost last):\n"},
    };
    // image.png starts with byte 0x89, which fails UTF-8 decoding at position 0, matching the
    // logged read error.
    write_file(root / "proj/only_folders/src/main.py", "print(1)\n");
    write_file(root / "proj/notes/readme.txt", "text\n");
    write_file(root / "proj/image.png", "\x89PNG\r\n");
    write_file(root / "proj/app/main.py", "print(1)\n");
    // Each case restarts the service with its own settings before asking, since the settings are
    // read at start.
    for (const Case& c : cases) {
        start(c.settings);
        auto res = review(c.target);
        EXPECT_TRUE(test::is_error(res, c.status, c.detail)) << c.name;
        std::string logged = log();
        EXPECT_NE(logged.find(c.logged_line), std::string::npos) << c.name << ":\n" << logged;
        EXPECT_NE(logged.find("API Error [" + std::to_string(c.status) + "] on POST /api/review - Detail: " + c.detail),
                  std::string::npos)
            << c.name << ":\n" << logged;
        // Even on a setup error that quotes config.ini, the key must not be logged.
        EXPECT_EQ(logged.find(GEMINI_KEY), std::string::npos) << c.name;
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(ReviewApi, ThePromptIsTheInstructionTheRulesAndTheFileUnit) {
    EventStreamServer service(ScriptedAnswer{.pieces = {{0ms, gemini_event("ok")}}});
    start(gemini_settings(service.base_url()));
    write_file(root / "proj/calc.txt", "line 1\r\nline 2\rline 3");  // any extension, line ends made LF
    write_file(root / "proj/empty.py", "");
    const std::string unit = "/* === File: calc.txt === */\nline 1\nline 2\nline 3\n\n";
    struct Case {
        std::string doc_type, instruction;
    } cases[] = {
        {"test",
         "以下のソースコードから想定される正常系・異常系のテストケースを洗い出し、Markdownの表形式（No, 機能名, "
         "確認項目, 期待される結果）で出力してください。"},
        {"spec",
         "以下のソースコードから、システム概要、DBテーブル構造（推測される場合）、各機能の役割をMarkdownで整理した"
         "仕様書を作成してください。"},
        {"manual",
         "以下のソースコードの機能について、非エンジニア向けに想定される画面と操作手順をMarkdownで説明した操作マニュアル"
         "を作成してください。"},
        {"", REVIEW_INSTRUCTION},  // the default, "review"
        {"Test", REVIEW_INSTRUCTION},
        {"anything", REVIEW_INSTRUCTION},
    };
    // doc_type must match exactly: "Test" and "anything" both get the review instruction.
    for (const Case& c : cases) {
        auto res = review("proj/calc.txt", c.doc_type);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(sent_prompt(service), c.instruction + PROMPT_RULES + unit) << c.doc_type;
    }
    // An empty file gives its header, an empty text and "\n\n", so three newlines follow the
    // header.
    auto res = review((root / "proj/empty.py").string());  // an absolute path; an empty file still has its unit
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(sent_prompt(service), REVIEW_INSTRUCTION + PROMPT_RULES + "/* === File: empty.py === */\n\n\n");
}

// Only the folder's own files are read, and sub-folders are not entered. Source extensions match
// in any case (SHOUT.PY), and notes.txt is skipped here. broken.js is not valid UTF-8 and is
// dropped without a log entry. The symbolic link is followed to its target outside, and a folder
// named like a source file is skipped.
TEST_F(ReviewApi, AFolderGivesTheUnitsOfItsOwnReadableSourceFiles) {
    EventStreamServer service(ScriptedAnswer{.pieces = {{0ms, gemini_event("ok")}}});
    start(gemini_settings(service.base_url()));
    write_file(root / "proj/a.py", "a = 1\r\n");
    write_file(root / "proj/SHOUT.PY", "B = 2\n");
    write_file(root / "proj/notes.txt", "not source\n");
    write_file(root / "proj/broken.js", "ok\xff\n");
    write_file(root / "proj/sub/inner.py", "not entered\n");
    write_file(root / "outside/target.md", "# linked\n");
    fs::create_symlink(root / "outside/target.md", root / "proj/link.md");
    fs::create_directory(root / "proj/folder.py");

    auto res = review("proj");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    std::string prompt = sent_prompt(service);
    ASSERT_TRUE(prompt.starts_with(REVIEW_INSTRUCTION + PROMPT_RULES)) << prompt;
    std::string code = prompt.substr((REVIEW_INSTRUCTION + PROMPT_RULES).size());

    // Units follow the directory listing's order, which is not sorted.
    std::vector<std::string> expected_units = {"/* === File: a.py === */\na = 1\n\n\n",
                                               "/* === File: SHOUT.PY === */\nB = 2\n\n\n",
                                               "/* === File: link.md === */\n# linked\n\n\n"};
    std::vector<std::string> units;
    // Cuts the code before each unit header. The search starts at start + 1 so it does not find
    // the header at `start` again.
    for (size_t start = 0; start < code.size();) {
        size_t next = code.find("/* === File: ", start + 1);
        units.push_back(code.substr(start, next == std::string::npos ? std::string::npos : next - start));
        start = next == std::string::npos ? code.size() : next;
    }
    // Both lists are sorted because the directory order is not fixed.
    std::sort(units.begin(), units.end());
    std::sort(expected_units.begin(), expected_units.end());
    EXPECT_EQ(units, expected_units);
    EXPECT_FALSE(ws.server().error_log_exists());  // the unreadable file is left out silently
}

// Reads the streamed answer piece by piece, noting how many pieces of this
// answer the stand-in had sent when the first piece reached the page.
struct StreamedAnswer {
    int status = 0;
    httplib::Headers headers;
    std::vector<std::string> pieces;
    // Stays -1 when no piece arrived. Otherwise it counts the pieces this answer had sent when the
    // first one reached the page.
    int sent_at_first_piece = -1;
};

StreamedAnswer read_stream(const test::ServerProcess& server, const EventStreamServer& service,
                           const std::string& target_path) {
    StreamedAnswer answer;
    const int sent_before = service.pieces_sent();
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/review";
    req.headers = {{"Content-Type", "application/json"}, {"Accept-Encoding", "gzip, deflate, br"}};
    req.body = json{{"target_path", target_path}}.dump();
    req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        // Read only once, on the first piece.
        if (answer.pieces.empty()) answer.sent_at_first_piece = service.pieces_sent() - sent_before;
        answer.pieces.emplace_back(data, length);
        return true;
    };
    auto client = server.client();
    auto res = client.send(req);
    if (res) {
        answer.status = res->status;
        answer.headers = res->headers;
    }
    return answer;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
}

TEST_F(ReviewApi, GeminiAnswersStreamLiveFromTheModelsAddress) {
    EventStreamServer service(ScriptedAnswer{
        .pieces = {{0ms, gemini_event("# レビュー\n")}, {800ms, gemini_event("本文")}, {0ms, "data: [DONE]\n\n"}}});
    write_file(root / "proj/main.py", "print(1)\n");
    struct Case {
        std::string model_line, model;
    } cases[] = {
        {"", "gemini-3.5-flash-lite"},               // the fallback model
        {"model = gemini-3.8-flash\n", "gemini-3.8-flash"},
        {"model = \n", ""},                           // a stored empty model is used as it is
    };
    for (const Case& c : cases) {
        start(gemini_settings(service.base_url(), GEMINI_KEY, c.model_line));
        StreamedAnswer answer = read_stream(ws.server(), service, "proj/main.py");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.headers.find("Content-Type")->second, "text/event-stream; charset=utf-8");
        EXPECT_EQ(answer.headers.find("Transfer-Encoding")->second, "chunked");
        EXPECT_EQ(answer.headers.count("Content-Encoding"), 0u);
        EXPECT_EQ(joined(answer.pieces), "# レビュー\n本文");
        // The first text was on the page before the stand-in sent the second.
        EXPECT_LT(answer.sent_at_first_piece, 2) << c.model;
        // The model and the key travel in the address. With an empty model the path reads
        // "/v1beta/models/:streamGenerateContent".
        EXPECT_EQ(service.requests().back().target,
                  "/v1beta/models/" + c.model + ":streamGenerateContent?alt=sse&key=" + GEMINI_KEY);
    }
}

// Events that arrive together leave together; texts of every size, larger
// than one gathered write included, reach the page whole and in order.
TEST_F(ReviewApi, AFastLongAnswerArrivesWholeAndInOrder) {
    std::vector<test::Piece> pieces;
    std::string expected;
    for (int i = 0; i < 400; ++i) {
        // Sizes: when i % 50 == 7 (i = 7, 57, …) the text is 70000 bytes; otherwise it is i * 37 %
        // 3000, for example i = 100 gives 700. Filling with x, quote and backslash when i % 3 == 0
        // checks the escaping in the events.
        const size_t size = i % 50 == 7 ? 70000 : static_cast<size_t>(i * 37 % 3000);
        std::string text = "<" + std::to_string(i) + ">";
        while (text.size() < size) text += i % 3 ? "本文\n" : "x\"\\";
        expected += text;
        pieces.push_back({0ms, gemini_event(text)});
    }
    pieces.push_back({0ms, "data: [DONE]\n\n"});
    EventStreamServer service(ScriptedAnswer{.pieces = pieces});
    write_file(root / "proj/main.py", "print(1)\n");
    start(gemini_settings(service.base_url()));
    StreamedAnswer answer = read_stream(ws.server(), service, "proj/main.py");
    EXPECT_EQ(answer.status, 200);
    // EXPECT_TRUE keeps a failure from printing the whole multi-megabyte text.
    EXPECT_TRUE(joined(answer.pieces) == expected);
}

// The fallback model, a configured model, and a provider name in another case, which falls back to
// Gemini.
TEST_F(ReviewApi, OpenAiIsChosenOnlyByTheExactProviderName) {
    EventStreamServer service(ScriptedAnswer{.pieces = {{0ms, openai_event("Hello")}, {0ms, "data: [DONE]\n\n"}}});
    write_file(root / "proj/main.py", "print(1)\n");

    start(openai_settings(service.base_url()));
    StreamedAnswer answer = read_stream(ws.server(), service, "proj/main.py");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(joined(answer.pieces), "Hello");
    auto sent = service.requests().back();
    EXPECT_EQ(sent.target, "/v1/chat/completions");
    EXPECT_EQ(sent.headers.find("Authorization")->second, "Bearer " + OPENAI_KEY);
    EXPECT_EQ(json::parse(sent.body)["model"], "gpt-5.4-mini");  // the fallback model

    start(openai_settings(service.base_url(), OPENAI_KEY, "model = gpt-5.4\n"));
    read_stream(ws.server(), service, "proj/main.py");
    EXPECT_EQ(json::parse(service.requests().back().body)["model"], "gpt-5.4");

    // "OpenAI" is not "openai": Gemini is asked, at its own address.
    std::string settings = openai_settings(service.base_url());
    // Replaces the provider value, the first lowercase "openai" in the text, with "OpenAI".
    settings.replace(settings.find("openai"), 6, "OpenAI");
    settings.insert(settings.find("[OPENAI]"), "base_url = " + service.base_url() + "\n\n");
    start(settings);
    read_stream(ws.server(), service, "proj/main.py");
    EXPECT_TRUE(service.requests().back().target.starts_with("/v1beta/models/gemini-3.5-flash-lite:"));
}

// Local model servers document their address with the API version at the
// end; both forms reach the same method, and without a key no credentials
// are sent.
TEST_F(ReviewApi, ALocalModelServerIsReachedWithEitherBaseFormAndWithoutAKey) {
    // A trailing "/v1", "/v1/" or "/v1beta" on the base still gives the same method path. The
    // Gemini key goes in the query, so no Authorization header is expected for Gemini. Without a
    // key, none is sent at all.
    EventStreamServer gemini(ScriptedAnswer{.pieces = {{0ms, gemini_event("g")}}});
    EventStreamServer openai(ScriptedAnswer{.pieces = {{0ms, openai_event("o")}, {0ms, "data: [DONE]\n\n"}}});
    write_file(root / "proj/main.py", "print(1)\n");
    const std::string gemini_method = "/v1beta/models/gemini-3.5-flash-lite:streamGenerateContent?alt=sse";
    struct Case {
        const char* name;
        std::string settings;
        const EventStreamServer& service;
        std::string target;
        std::string authorization;  // empty: no such header
    } cases[] = {
        {"OpenAI, plain base", openai_settings(openai.base_url()), openai, "/v1/chat/completions",
         "Bearer " + OPENAI_KEY},
        {"OpenAI, base ending in /v1", openai_settings(openai.base_url() + "/v1"), openai, "/v1/chat/completions",
         "Bearer " + OPENAI_KEY},
        {"OpenAI, base ending in /v1/, no key", openai_settings(openai.base_url() + "/v1/", ""), openai,
         "/v1/chat/completions", ""},
        {"OpenAI at localhost, no key",
         openai_settings("http://localhost:" + std::to_string(openai.port()), ""), openai, "/v1/chat/completions",
         ""},
        {"Gemini, base ending in /v1beta", gemini_settings(gemini.base_url() + "/v1beta"), gemini,
         gemini_method + "&key=" + GEMINI_KEY, ""},
        {"Gemini, no key", gemini_settings(gemini.base_url(), ""), gemini, gemini_method, ""},
    };
    for (const Case& c : cases) {
        start(c.settings);
        auto res = review("proj/main.py");
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 200) << c.name;
        EXPECT_EQ(res->body, &c.service == &gemini ? "g" : "o") << c.name;
        ASSERT_FALSE(c.service.requests().empty()) << c.name;
        const test::SeenRequest sent = c.service.requests().back();
        EXPECT_EQ(sent.target, c.target) << c.name;
        auto authorization = sent.headers.find("Authorization");
        EXPECT_EQ(authorization == sent.headers.end() ? "" : authorization->second, c.authorization) << c.name;
        // A working loopback setup must log no error, even without a key.
        EXPECT_FALSE(ws.server().error_log_exists()) << c.name << ":\n" << log();
    }
}

// Failures of the AI service come after the 200 answer has started. The service appends a marker
// to the body and logs an "[ERROR]" line, but no "API Error [" line, which belongs to error
// answers.
TEST_F(ReviewApi, FailuresOfTheServiceEndTheBodyWithTheirMarkerUnderStatus200) {
    write_file(root / "proj/main.py", "print(1)\n");
    // A port with no listener, so the connection is refused.
    const std::string refused_base = "http://127.0.0.1:" + std::to_string(test::unused_port());
    EventStreamServer bad_request(ScriptedAnswer{.status = 400, .pieces = {{0ms, "{\"error\": \"bad\"}"}}});
    EventStreamServer wrong_key(ScriptedAnswer{.status = 401, .pieces = {{0ms, "{\"error\": \"key\"}"}}});
    struct Case {
        const char* name;
        std::string settings;
        std::string body_start;
        std::string log_line_start;
    } cases[] = {
        {"Gemini 400", gemini_settings(bad_request.base_url()),
         "\n\n[" + WARNING_SIGN + " Gemini API エラー (400): {\"error\": \"bad\"}]", "[Gemini API Error 400] {\"error\": \"bad\"}"},
        {"OpenAI 401", openai_settings(wrong_key.base_url()),
         "\n\n[" + WARNING_SIGN + " OpenAI API エラー (401): {\"error\": \"key\"}]", "[OpenAI API Error 401] {\"error\": \"key\"}"},
        {"Gemini unreachable", gemini_settings(refused_base), "\n\n[" + WARNING_SIGN + " 通信エラーが発生しました: ",
         "[Gemini Connection Error] Failed to connect"},
        {"OpenAI unreachable", openai_settings(refused_base), "\n\n[" + WARNING_SIGN + " OpenAI 通信エラー: ",
         "[OpenAI Connection Error] Failed to connect"},
    };
    for (const Case& c : cases) {
        start(c.settings);
        auto res = review("proj/main.py");
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 200) << c.name;
        EXPECT_TRUE(res->body.starts_with(c.body_start)) << c.name << ": " << res->body;
        std::string logged = log();
        EXPECT_NE(logged.find("[ERROR] " + c.log_line_start), std::string::npos) << c.name << ":\n" << logged;
        EXPECT_EQ(logged.find("API Error ["), std::string::npos) << c.name;
        EXPECT_EQ(logged.find(GEMINI_KEY), std::string::npos) << c.name;
        EXPECT_EQ(logged.find(OPENAI_KEY), std::string::npos) << c.name;
    }
}

// Starts a review on a bare socket, reads until `text` has arrived, and
// closes the connection as a page that goes away does.
void leave_after(const test::ServerProcess& server, const std::string& target_path, const std::string& text) {
    int port = server.port();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string body = json{{"target_path", target_path}}.dump();
    std::string request = "POST /api/review HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nAuthorization: " + server.authorization() +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string seen;
    char buffer[4096];
    // Reads until the text has arrived or the connection ends or fails.
    while (seen.find(text) == std::string::npos) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    EXPECT_NE(seen.find(text), std::string::npos) << seen;
}

// 300 more pieces at 50 ms apart take about 15 s. A hang-up seen within 10 s with fewer than 300
// pieces sent shows that the relay stopped.
TEST_F(ReviewApi, WhenThePageGoesAwayTheConnectionToTheServiceCloses) {
    std::vector<test::Piece> pieces{{0ms, gemini_event("first")}};
    for (int i = 0; i < 300; ++i) pieces.push_back({50ms, gemini_event("more")});
    EventStreamServer service(ScriptedAnswer{.pieces = pieces});
    write_file(root / "proj/main.py", "print(1)\n");
    start(gemini_settings(service.base_url()));
    leave_after(ws.server(), "proj/main.py", "first");
    EXPECT_TRUE(service.client_went_away(10s));
    EXPECT_LT(service.pieces_sent(), 300);
}

// A service that goes quiet (for less than the read limit) gives the relay
// nothing to write, so only the page's own hang-up can end the wait.
TEST_F(ReviewApi, WhenThePageGoesAwayFromASilentServiceTheConnectionToItCloses) {
    // Sends the headers and one event, then holds the connection open and sends nothing more.
    test::RawListener service;
    service.answer_and_hold("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n" + gemini_event("first"));
    write_file(root / "proj/main.py", "print(1)\n");
    start(gemini_settings("http://127.0.0.1:" + std::to_string(service.port())));
    leave_after(ws.server(), "proj/main.py", "first");
    EXPECT_TRUE(service.peer_closed(10s));
}

// An empty settings object is posted. The saved file keeps both base_url lines, with the Gemini
// one after an empty api_key and before model. The settings shown by GET contain no base_url.
TEST_F(ReviewApi, BaseAddressesSurviveSavesAndAreNotShown) {
    start(gemini_settings("http://127.0.0.1:1") + "\n[OPENAI]\nbase_url = https://openai.example\n");
    auto client = ws.server().client();
    ASSERT_TRUE(test::is_success(test::post_json(client, "/api/settings", json::object())));
    std::string saved = test::read_file(root / "tool/config.ini");
    EXPECT_NE(saved.find("[GEMINI]\napi_key = \nbase_url = http://127.0.0.1:1\nmodel = "), std::string::npos) << saved;
    EXPECT_NE(saved.find("base_url = https://openai.example\n"), std::string::npos) << saved;
    auto shown = client.Get("/api/settings");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->body.find("base_url"), std::string::npos) << shown->body;
}

}  // namespace
}  // namespace orindel
