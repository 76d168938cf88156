// How the service holds connections: requests on one kept-alive connection,
// pipelined requests, requests it refuses before reading them, and clients
// that are slow or silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <iostream>
#include <thread>

#include "app/platform/error_log.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/schemas.h"
#include "support/in_process_service.h"
#include "support/raw_client.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::InProcessService;
using test::RawClient;
using test::TempDir;

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "static");
        error_log().attach(dir / "error.log");
        service = std::make_unique<InProcessService>((dir / "static").string());
        service->router().add("GET", "/echo", "echo", [](const httplib::Request& req, httplib::Response& res) {
            send_json(res, json{{"n", req.get_param_value("n")}});
        });
        service->router().add("POST", "/record", "take_record", [](const httplib::Request& req, httplib::Response& res) {
            SavePayload payload = body_as<SavePayload>(req);
            send_json(res, json{{"filepath", payload.filepath}});
        });
        service->start();
    }

    std::string head(const std::string& method, const std::string& target, const std::string& extra = "") {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service->port()) +
               "\r\nAuthorization: Bearer " + service->token() + "\r\n" + extra + "\r\n";
    }

    TempDir dir;
    std::unique_ptr<InProcessService> service;
};

size_t count_of(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

TEST_F(ConnectionTest, PipelinedRequestsAreAnsweredInOrderAndTheConnectionStaysOpen) {
    RawClient raw(service->port());
    std::string body = R"({"filepath": "p", "code": ""})";
    ASSERT_TRUE(raw.send(head("GET", "/echo?n=first") + head("POST", "/record", "Content-Type: application/json\r\nContent-Length: " +
                                                                        std::to_string(body.size()) + "\r\n") +
                         body + head("GET", "/echo?n=third")));
    std::string answers = raw.read_until(R"({"n":"third"})", 10s);
    size_t first = answers.find(R"({"n":"first"})");
    size_t second = answers.find(R"({"filepath":"p"})");
    size_t third = answers.find(R"({"n":"third"})");
    ASSERT_NE(third, std::string::npos) << answers;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(count_of(answers, "HTTP/1.1 200 OK\r\n"), 3u) << answers;

    // The connection waits for the next request without a worker, and takes it.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(raw.send(head("GET", "/echo?n=later")));
    EXPECT_NE(raw.read_until(R"({"n":"later"})", 10s).find(R"({"n":"later"})"), std::string::npos);
}

TEST_F(ConnectionTest, ManyRequestsOnOneKeptAliveConnection) {
    httplib::Client client = service->client();
    client.set_keep_alive(true);
    for (int i = 0; i < 200; ++i) {
        auto res = client.Get("/echo?n=" + std::to_string(i));
        ASSERT_TRUE(res) << i;
        ASSERT_EQ(res->body, json({{"n", std::to_string(i)}}).dump()) << i;
    }
}

// Requests the frame refuses before or while reading them get the error
// envelope, one log line, and a closed connection (the rest of what they
// sent may still be unread).
TEST_F(ConnectionTest, RequestsRefusedWhileReadingThemGetTheEnvelopeAndAClosedConnection) {
    struct Case {
        std::string name, request;
        int status;
        std::string detail;
    } cases[] = {
        {"URI too long", head("GET", "/echo?n=" + std::string(9000, 'a')), 414, "URI Too Long"},
        {"body too large", head("POST", "/record", "Content-Type: application/json\r\nContent-Length: 600000000\r\n") + "{",
         413, "Payload Too Large"},
        {"header line too long", head("GET", "/echo", "X-Long: " + std::string(10000, 'b') + "\r\n"), 400, "Bad Request"},
        {"head past its size limit", head("GET", "/echo", std::string(70000, 'c')), 400, "Bad Request"},
        {"not a request line", "HELLO\r\n\r\n", 400, "Bad Request"},
        {"refused by the guard", "POST /record HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 5\r\n\r\nGET /", 403,
         "このサービスは 127.0.0.1 または localhost 宛ての要求にのみ応答します。"},
        // Heads whose fields disagree on where the body ends (what follows
        // the body would be taken as the next request by one reader and as
        // body by another): refused before anything of the body is read.
        {"length and chunked", head("POST", "/record", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n") +
         "0\r\n\r\n" + head("GET", "/echo?n=smuggled"), 400, "Bad Request"},
        {"chunked and length", head("POST", "/record", "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n") +
         "0\r\n\r\n" + head("GET", "/echo?n=smuggled"), 400, "Bad Request"},
        {"two different lengths", head("POST", "/record", "Content-Length: 0\r\nContent-Length: 34\r\n") +
         head("GET", "/echo?n=smuggled"), 400, "Bad Request"},
        {"a list of different lengths", head("POST", "/record", "Content-Length: 0, 34\r\n") +
         head("GET", "/echo?n=smuggled"), 400, "Bad Request"},
        {"a length that is no number", head("POST", "/record", "Content-Length: +4\r\n") + "{}{}", 400, "Bad Request"},
        {"a coding other than chunked", head("POST", "/record", "Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n",
         400, "Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw(service->port());
        ASSERT_TRUE(raw.send(c.request));
        std::string answer = raw.read_to_end(10s);
        ASSERT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << answer.substr(0, 200);
        EXPECT_EQ(count_of(answer, "HTTP/1.1 "), 1u) << answer;
        std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
        EXPECT_EQ(json::parse(body), (json{{"detail", c.detail}}));
        EXPECT_TRUE(raw.closed_within(1s));
    }
}

TEST_F(ConnectionTest, ARepeatedEqualLengthIsOneLength) {
    RawClient raw(service->port());
    std::string body = R"({"filepath": "same", "code": ""})";
    std::string length = std::to_string(body.size());
    ASSERT_TRUE(raw.send(head("POST", "/record", "Content-Type: application/json\r\nContent-Length: " + length +
                                                     "\r\nContent-Length: " + length + "\r\n") +
                         body));
    EXPECT_NE(raw.read_until(R"({"filepath":"same"})", 10s).find("HTTP/1.1 200 OK"), std::string::npos);
}

// "Expect: 100-continue" asks whether to send the body: a request that will
// be refused is told so at once, and never gets "100 Continue".
TEST_F(ConnectionTest, ContinueIsSentOnlyToRequestsThatWillBeTaken) {
    std::string body = R"({"filepath": "late", "code": ""})";
    std::string fields = "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n";
    {
        SCOPED_TRACE("without the token");
        RawClient raw(service->port());
        std::string bare_head = "POST /record HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service->port()) +
                                "\r\n" + fields + "\r\n";
        ASSERT_TRUE(raw.send(bare_head));
        std::string answer = raw.read_to_end(10s);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 403 ")) << answer;
        EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
        EXPECT_TRUE(raw.closed_within(1s));
    }
    {
        SCOPED_TRACE("with the token");
        RawClient raw(service->port());
        ASSERT_TRUE(raw.send(head("POST", "/record", fields)));
        EXPECT_EQ(raw.read_until("\r\n\r\n", 10s), "HTTP/1.1 100 Continue\r\n\r\n");
        // The body comes after a pause, so the request waits for it in the
        // reactor and is read again: still one "100 Continue".
        std::this_thread::sleep_for(200ms);
        ASSERT_TRUE(raw.send(body + head("GET", "/echo?n=next")));
        std::string answers = raw.read_until(R"({"n":"next"})", 10s);
        EXPECT_NE(answers.find(R"({"filepath":"late"})"), std::string::npos) << answers;
        EXPECT_NE(answers.find(R"({"n":"next"})"), std::string::npos) << answers;
        EXPECT_EQ(count_of(answers, "100 Continue"), 0u) << answers;
    }
}

// A body that arrives in pieces is gathered whole, without a worker waiting
// for it, and a request sent right behind it is answered next.
TEST_F(ConnectionTest, ABodyArrivingInPiecesIsReadWhole) {
    std::string filepath(3 * 1024 * 1024, 'x');
    std::string body = R"({"code": "", "filepath": ")" + filepath + "\"}";
    RawClient raw(service->port());
    ASSERT_TRUE(raw.send(head("POST", "/record", "Content-Type: application/json\r\nContent-Length: " +
                                                     std::to_string(body.size()) + "\r\n") +
                         body.substr(0, 1000)));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(raw.send(body.substr(1000, 2000000)));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(raw.send(body.substr(2001000) + head("GET", "/echo?n=after")));
    std::string answers = raw.read_until(R"({"n":"after"})", 20s);
    EXPECT_NE(answers.find(json{{"filepath", filepath}}.dump()), std::string::npos) << answers.substr(0, 300);
    EXPECT_NE(answers.find(R"({"n":"after"})"), std::string::npos);
    EXPECT_EQ(count_of(answers, "HTTP/1.1 200 OK\r\n"), 2u);
}

// A body that does not come by its deadline (a few seconds for a small one)
// is answered 408, logged like every error answer, and the connection closed.
TEST_F(ConnectionTest, ABodyThatComesTooSlowlyIsAnswered408) {
    RawClient raw(service->port());
    ASSERT_TRUE(raw.send(head("POST", "/record", "Content-Type: application/json\r\nContent-Length: 100\r\n") + "{"));
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (int i = 0; i < 60 && !done; ++i) {
            if (!raw.send(" ")) break;
            std::this_thread::sleep_for(250ms);
        }
    });
    std::string answer = raw.read_until("}", 20s);
    done = true;
    trickle.join();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    EXPECT_EQ(json::parse(answer.substr(answer.find("\r\n\r\n") + 4)), (json{{"detail", "Request Timeout"}}));
    EXPECT_TRUE(raw.closed_within(5s));
    EXPECT_NE(test::read_file(dir / "error.log").find("API Error [408] on POST /record - Detail: Request Timeout"),
              std::string::npos);
}

// A client that never finishes its head, or never sends anything, is let go
// after a few seconds; neither holds a worker meanwhile.
TEST_F(ConnectionTest, HeadsThatNeverEndAndSilentConnectionsAreClosed) {
    RawClient partial(service->port());
    RawClient silent(service->port());
    ASSERT_TRUE(partial.send("GET /echo HTTP/1.1\r\nHost: 127.0.0.1"));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(partial.closed_within(20s));
    EXPECT_TRUE(silent.closed_within(20s));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s);
}

// Slow and idle clients against the real program: a normal request is
// answered while 100 clients send their heads a byte a second and
// 1,000 connections say nothing.
TEST(ConnectionLoad, SlowAndIdleClientsDoNotDelayOtherRequests) {
    test::WorkspaceServer ws;
    const test::ServerProcess& server = ws.server();
    std::vector<std::unique_ptr<RawClient>> idle, slow;
    for (int i = 0; i < 1000; ++i) idle.push_back(std::make_unique<RawClient>(server.port()));
    for (int i = 0; i < 100; ++i) slow.push_back(std::make_unique<RawClient>(server.port()));
    const std::string slow_head = "GET /api/init_state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                  "\r\nAuthorization: " + server.authorization() + "\r\n\r\n";
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (size_t at = 0; at < slow_head.size() && !done; ++at) {
            for (auto& client : slow) client->send(slow_head.substr(at, 1));
            for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    std::vector<double> milliseconds;
    for (int i = 0; i < 10; ++i) {
        httplib::Client client = server.client();
        client.set_read_timeout(10s);
        auto started = std::chrono::steady_clock::now();
        auto res = client.Get("/api/init_state");
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
        std::this_thread::sleep_for(200ms);
    }
    done = true;
    trickle.join();
    // Each was answered within the read limit above; how fast is a figure of
    // bench/keepalive_bench.sh, which a busy machine cannot turn red.
    std::sort(milliseconds.begin(), milliseconds.end());
    std::cout << "beside slow and idle clients: median " << milliseconds[milliseconds.size() / 2] << " ms, slowest "
              << milliseconds.back() << " ms\n";
}

// 140 clients that send a request head with the token and then their body a
// byte a second hold no worker: a light request is still answered.
TEST(ConnectionLoad, ClientsSendingTheirBodiesSlowlyDoNotHoldTheWorkers) {
    test::WorkspaceServer ws;
    const test::ServerProcess& server = ws.server();
    const std::string slow_head = "POST /api/log/error HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                  "\r\nAuthorization: " + server.authorization() +
                                  "\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{";
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 140; ++i) {
        slow.push_back(std::make_unique<RawClient>(server.port()));
        slow.back()->send(slow_head);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (int second = 0; second < 30 && !done; ++second) {
            for (auto& client : slow) client->send(" ");
            for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    std::this_thread::sleep_for(500ms);  // every slow request has been taken and put aside
    for (int i = 0; i < 3; ++i) {
        httplib::Client client = server.client();
        client.set_read_timeout(60s);
        auto res = client.Get("/api/init_state");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200);
    }
    done = true;
    trickle.join();
}

// Light requests (settings, a listing, a load) are answered while 70
// searches over a large project run, and every search is answered.
TEST(ConnectionLoad, LightRequestsAreAnsweredWhileManySearchesRun) {
    TempDir dir;
    std::filesystem::create_directories(dir / "tool");
    std::string lines;
    while (lines.size() < 300 * 1024) lines += "const value = computeSomething(input, other);\n";
    for (int i = 0; i < 150; ++i) test::write_file(dir / "proj" / ("part" + std::to_string(i) + ".js"), lines);
    test::write_file(dir / "proj/notes.txt", "light\n");
    test::ServerProcess server({.working_dir = dir / "tool"});

    constexpr int SEARCHES = 70;
    std::atomic<int> answered{0};
    std::vector<std::future<int>> searches;
    for (int i = 0; i < SEARCHES; ++i)
        searches.push_back(std::async(std::launch::async, [&] {
            httplib::Client client = server.client();
            client.set_read_timeout(300s);
            httplib::Params query{{"target_dir", "proj"}, {"keyword", "never-there"}};
            auto res = client.Get("/api/grep", query, httplib::Headers{});
            ++answered;
            return res ? res->status : 0;
        }));

    std::this_thread::sleep_for(300ms);  // the searches are all sent, most of them waiting their turn
    int rounds_while_searching = 0;
    double slowest_ms = 0;
    do {
        for (const char* target : {"/api/settings", "/api/explore?path=proj", "/api/load?filepath=proj/notes.txt"}) {
            httplib::Client client = server.client();
            client.set_read_timeout(10s);
            auto started = std::chrono::steady_clock::now();
            auto res = client.Get(target);
            slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(
                                                  std::chrono::steady_clock::now() - started).count());
            ASSERT_TRUE(res) << target << " not answered while searches ran";
            EXPECT_EQ(res->status, 200) << target;
        }
        if (answered < SEARCHES) ++rounds_while_searching;
        std::this_thread::sleep_for(50ms);
    } while (answered < SEARCHES);

    for (auto& search : searches) EXPECT_EQ(search.get(), 200);
    EXPECT_GE(rounds_while_searching, 1) << "the searches ended before any light request";
    std::cout << "light requests while " << SEARCHES << " searches ran: " << rounds_while_searching
              << " rounds, slowest " << slowest_ms << " ms\n";
}

}  // namespace
}  // namespace orindel
