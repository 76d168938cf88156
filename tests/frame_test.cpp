// The service frame with routes of the test's own: failure handling, the log
// lines it writes, streamed answers and the worker pool.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>

#include "app/platform/error_log.h"
#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/http/text_stream.h"
#include "app/schemas.h"
#include "support/in_process_service.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

using nlohmann::json;
using test::InProcessService;
using test::read_file;
using test::TempDir;

// SetUp attaches the error log inside the test's own folder before the service starts, so each
// test reads only the lines it caused. All routes are added before start.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "static");
        error_log().attach(dir / "error.log");
        service = std::make_unique<InProcessService>((dir / "static").string());
        Router& r = service->router();
        // Throws an HttpError with status 409 and a non-ASCII detail, to check the envelope and
        // the log line.
        r.add("GET", "/http-error", "raise_http", [](const auto&, auto&) { throw HttpError(409, "衝突しました"); });
        r.add("GET", "/empty-failure", "fail_empty", [](const auto&, auto&) { throw std::runtime_error(""); });
        // Throws an int, which is not a std::exception, to check that such a failure still gets a
        // 500 and a trace.
        r.add("GET", "/odd-failure", "fail_odd", [](const auto&, auto&) { throw 42; });
        r.add("POST", "/record", "take_record", [](const httplib::Request& req, httplib::Response& res) {
            // body_as parses the body into SavePayload; any problems it finds are answered as 422
            // by the frame.
            SavePayload payload = body_as<SavePayload>(req);
            send_json(res, json{{"filepath", payload.filepath}});
        });
        r.add("GET", "/stream-then-fail", "stream_fail", [](const httplib::Request& req, httplib::Response& res) {
            // Sends one chunk and then throws, so the failure comes after the status and headers
            // are already out.
            send_text_stream(req, res, "text/event-stream; charset=utf-8", [](const TextSink& sink) {
                sink("first chunk;");
                throw std::logic_error("upstream broke");
            }, "stream_fail");
        });
        service->start();
    }

    std::string log() { return read_file(dir / "error.log"); }

    TempDir dir;
    std::unique_ptr<InProcessService> service;
};

TEST_F(FrameTest, HttpErrorsBecomeTheEnvelopeAndOneLogLine) {
    auto res = service->client().Get("/http-error?x=1");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 409);
    EXPECT_EQ(json::parse(res->body), (json{{"detail", "衝突しました"}}));
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    // The log line names the status, the method and the path; the query string ?x=1 is not part of
    // it.
    EXPECT_TRUE(std::regex_match(
        log(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\] API Error \[409\] on GET /http-error - Detail: 衝突しました\n)")))
        << log();
}

TEST_F(FrameTest, UnexpectedFailuresAnswer500WithTheirMessageAndATrace) {
    auto res = service->client().Get("/empty-failure");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    // The detail is a fixed prefix followed by the exception's message, which is empty here.
    EXPECT_EQ(json::parse(res->body), (json{{"detail", "サーバー内部エラー: "}}));
    auto odd = service->client().Get("/odd-failure");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 500);
    std::string content = log();
    // Each entry: first line with time and level, the trace, and an empty line after it.
    EXPECT_NE(content.find("[ERROR] Server Error on GET /empty-failure\n"), std::string::npos) << content;
    EXPECT_NE(content.find("std::runtime_error: \n\n"), std::string::npos) << content;
    EXPECT_NE(content.find("[ERROR] Server Error on GET /odd-failure\n"), std::string::npos) << content;
    // For a thrown int the trace gives the type name int and an empty message.
    EXPECT_NE(content.find("int: \n\n"), std::string::npos) << content;
}

TEST_F(FrameTest, ValidationProblemsAnswer422WithoutALogEntry) {
    auto res = service->client().Post("/record", R"({"filepath": 3})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    json detail = json::parse(res->body)["detail"];
    // Two problems are reported: filepath has the wrong type and code is missing, in that order;
    // no log file is created.
    ASSERT_EQ(detail.size(), 2u);
    EXPECT_EQ(detail[0]["loc"], json::array({"body", "filepath"}));
    EXPECT_EQ(detail[1]["loc"], json::array({"body", "code"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "error.log"));
}

TEST_F(FrameTest, FailureAfterTheStreamBeganIsLoggedAndEndsTheStream) {
    auto res = service->client().Get("/stream-then-fail");
    ASSERT_TRUE(res);
    // The 200 was already sent before the throw, so the client sees 200 and only the chunk written
    // before the failure.
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "first chunk;");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream; charset=utf-8");
    EXPECT_NE(log().find("Server Error on GET /stream-then-fail\n"), std::string::npos) << log();
    EXPECT_NE(log().find("std::logic_error: upstream broke\n"), std::string::npos) << log();
}

// Long streamed answers each hold a worker; they must never keep a new
// request waiting.
TEST_F(FrameTest, ANinthRequestIsAnsweredWhileEightAreHeldOpen) {
    // This state is shared between the eight held handlers and the test thread, and is read and
    // changed only under mutex.
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    service->router().add("GET", "/hold", "hold", [&](const httplib::Request& req, httplib::Response& res) {
        send_text_stream(req, res, "text/plain", [&](const TextSink& sink) {
            sink("held;");
            std::unique_lock lock(mutex);
            ++holding;
            changed.notify_all();
            // Each handler blocks here, still holding its worker, until release is set.
            changed.wait(lock, [&] { return release; });
        }, "hold");
    });
    service->router().add("GET", "/quick", "quick", [](const auto&, auto& res) { send_success(res); });

    std::vector<std::future<bool>> held;
    // Eight concurrent clients, each occupying one streamed request.
    for (int i = 0; i < 8; ++i)
        held.push_back(std::async(std::launch::async, [this] {
            auto res = service->client().Get("/hold");
            return res && res->status == 200;
        }));
    {
        std::unique_lock lock(mutex);
        // Waits up to 30 seconds until all eight are inside the handler, so every one holds a
        // worker before the ninth request is sent.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return holding == 8; }));
    }
    // If the ninth request had to wait for a worker, it would wait forever:
    // the held requests are released only after it is answered.
    httplib::Client ninth = service->client();
    // A 20-second read timeout makes a ninth request stuck behind the held ones fail the test
    // instead of hanging it.
    ninth.set_read_timeout(std::chrono::seconds(20));
    auto res = ninth.Get("/quick");
    {
        std::lock_guard lock(mutex);
        // release is set under the lock before notify_all, so a handler cannot check the flag and
        // then miss the wake-up.
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Once released, each held request must finish with status 200.
    for (auto& f : held) EXPECT_TRUE(f.get());
}

}  // namespace
}  // namespace orindel
