// The reactor and the connection stream on the system's own sockets (on
// Windows under Wine too): heads that come in pieces, connections given back,
// heads and bodies that never come, stopping from another thread, and a
// worker's reads and writes. The test stands in for the workers: it takes the
// handed connections and answers on them itself.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "app/http/connection_reactor.h"
#include "app/http/connection_stream.h"
#include "support/raw_client.h"

namespace orindel {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

// Only detects a hang; a busy machine is far quicker than this.
constexpr auto HANG = 30s;

const std::string LATE_ANSWER = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\n\r\n";

// A reactor bound on 127.0.0.1 that runs on its own thread from start() on;
// what it hands over waits in a queue for the test.
class RunningReactor {
public:
    explicit RunningReactor(ReactorLimits limits = {}) : reactor(limits) { port = reactor.bind(0); }
    ~RunningReactor() {
        reactor.stop();
        if (running.valid()) running.wait_for(HANG);
    }

    // Connections made before it wait in the listening socket's queue, with
    // what they sent, so that none can run out of time before it is taken.
    void start() {
        running = std::async(std::launch::async, [this] {
            return reactor.run([this](std::unique_ptr<Connection> connection) { hand(std::move(connection)); },
                               [](const Connection&) { return LATE_ANSWER; });
        });
    }

    // The next connection handed over, or null when none came.
    std::unique_ptr<Connection> next() {
        std::unique_lock lock(mutex_);
        if (!handed_changed_.wait_for(lock, HANG, [&] { return !handed_.empty(); })) return nullptr;
        auto connection = std::move(handed_.front());
        handed_.pop_front();
        return connection;
    }
    size_t handed_count() {
        std::lock_guard lock(mutex_);
        return handed_.size();
    }

    ConnectionReactor reactor;
    int port = -1;
    std::future<bool> running;

private:
    void hand(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex_);
            handed_.push_back(std::move(connection));
        }
        handed_changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable handed_changed_;
    std::deque<std::unique_ptr<Connection>> handed_;
};

std::string head(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// What a worker does with a request it has read: answers it and moves past it.
void answer(Connection& connection, size_t head_length, const std::string& bytes) {
    connection.read_pos += head_length;
    ASSERT_EQ(send_some(connection.handle(), bytes), static_cast<ssize_t>(bytes.size()));
}

TEST(ConnectionReactor, AHeadSentInPiecesIsHandedOverWhole) {
    RunningReactor run;
    ASSERT_GT(run.port, 0);
    run.start();
    RawClient client(run.port);
    std::string whole = head("/pieces");
    for (size_t at = 0; at < whole.size(); at += 9) {
        ASSERT_TRUE(client.send(whole.substr(at, 9)));
        std::this_thread::sleep_for(20ms);
    }
    auto connection = run.next();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->unread(), whole);
    EXPECT_FALSE(connection->input_closed);

    std::string ip;
    int port = 0;
    ASSERT_TRUE(local_address(connection->handle(), ip, port));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, run.port);

    answer(*connection, whole.size(), "HTTP/1.1 204 No Content\r\n\r\n");
    EXPECT_EQ(client.read_until("\r\n\r\n", HANG), "HTTP/1.1 204 No Content\r\n\r\n");
}

// Given back with the next request's head already read, a connection is
// handed over again at once; given back without one, it is watched until the
// head comes.
TEST(ConnectionReactor, AConnectionGivenBackIsHandedOverAgainWithItsNextHead) {
    RunningReactor run;
    run.start();
    RawClient client(run.port);
    std::string first = head("/first"), second = head("/second"), third = head("/third");
    ASSERT_TRUE(client.send(first + second));
    auto connection = run.next();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->unread().starts_with(first));
    answer(*connection, first.size(), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1");
    connection->compact();
    run.reactor.give_back(std::move(connection));

    connection = run.next();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->unread(), second);
    answer(*connection, second.size(), "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n2");
    connection->compact();
    run.reactor.give_back(std::move(connection));

    EXPECT_NE(client.read_until("\r\n\r\n2", HANG).find("\r\n\r\n2"), std::string::npos);
    ASSERT_TRUE(client.send(third.substr(0, 10)));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(client.send(third.substr(10)));
    connection = run.next();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->unread(), third);
}

// A head that never ends and a connection that says nothing are closed once
// their time is up, and neither is handed over; a body that never comes gets
// the late answer before its connection is closed.
TEST(ConnectionReactor, HeadsAndBodiesThatNeverComeAreDropped) {
    RunningReactor run(ReactorLimits{.head_time = 200ms});
    RawClient partial(run.port);
    RawClient silent(run.port);
    RawClient slow_body(run.port);
    ASSERT_TRUE(partial.send("GET /never HTTP/1.1\r\nHost: 127.0.0.1"));

    std::string post = "POST /body HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n";
    ASSERT_TRUE(slow_body.send(post + "{"));
    run.start();
    auto waiting = run.next();
    ASSERT_TRUE(waiting);
    waiting->read_pos = post.size();
    waiting->wait_for_body(0, 100);
    ASSERT_TRUE(waiting->gathering_body());
    run.reactor.give_back(std::move(waiting));

    EXPECT_TRUE(partial.closed_within(HANG));
    EXPECT_TRUE(silent.closed_within(HANG));
    EXPECT_EQ(slow_body.read_to_end(HANG), LATE_ANSWER);
    EXPECT_TRUE(slow_body.closed_within(HANG));
    EXPECT_EQ(run.handed_count(), 0u);
}

// A worker's stream reads the rest of the request after what the reactor
// read, waiting for bytes still on their way, and writes an answer far larger
// than the socket takes at once, head and body together, while the client
// reads.
TEST(ConnectionStream, ReadsPastTheReactorsBytesAndWritesAnAnswerLargerThanTheSocketTakes) {
    RunningReactor run;
    run.start();
    RawClient client(run.port);
    std::string post = "POST /big HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 8\r\n\r\n";
    ASSERT_TRUE(client.send(post + "abc"));
    auto connection = run.next();
    ASSERT_TRUE(connection);
    connection->read_pos = post.size();
    ConnectionStream stream(*connection, StreamTimeouts{HANG, HANG});

    std::string body;
    char piece[8];
    ssize_t got = stream.read(piece, sizeof piece);
    ASSERT_GT(got, 0);
    body.append(piece, static_cast<size_t>(got));
    auto rest = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        return client.send("defgh");
    });
    while (body.size() < 8 && (got = stream.read(piece, sizeof piece)) > 0) body.append(piece, static_cast<size_t>(got));
    EXPECT_TRUE(rest.get());
    EXPECT_EQ(body, "abcdefgh");

    std::string ip;
    int port = 0;
    stream.get_local_ip_and_port(ip, port);
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, run.port);
    stream.get_remote_ip_and_port(ip, port);
    EXPECT_EQ(ip, "127.0.0.1");

    std::string answer_body(4 * 1024 * 1024, 'x');
    answer_body += "END";
    std::string answer_head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(answer_body.size()) + "\r\n\r\n";
    auto received = std::async(std::launch::async, [&] { return client.read_until("xEND", HANG); });
    ASSERT_EQ(stream.write(answer_head.data(), answer_head.size()), static_cast<ssize_t>(answer_head.size()));
    ASSERT_EQ(stream.write(answer_body.data(), answer_body.size()), static_cast<ssize_t>(answer_body.size()));
    EXPECT_TRUE(stream.end_answer());
    std::string seen = received.get();
    EXPECT_EQ(seen.size(), answer_head.size() + answer_body.size());
    EXPECT_TRUE(seen == answer_head + answer_body);
    EXPECT_FALSE(stream.closes_connection());
}

TEST(ConnectionReactor, StopFromAnotherThreadEndsRun) {
    std::unique_ptr<RawClient> idle;
    {
        RunningReactor run;
        ASSERT_GT(run.port, 0);
        run.start();
        idle = std::make_unique<RawClient>(run.port);
        std::thread([&] { run.reactor.stop(); }).join();
        ASSERT_EQ(run.running.wait_for(HANG), std::future_status::ready);
        EXPECT_TRUE(run.running.get());
    }
    // Its connections, taken or still waiting to be, are closed with it.
    EXPECT_TRUE(idle->closed_within(HANG));
}

TEST(ConnectionReactor, ABoundPortCannotBeBoundAgainAndAnUnboundReactorDoesNotRun) {
    RunningReactor run;
    ASSERT_GT(run.port, 0);
    run.start();
    ConnectionReactor second;
    EXPECT_EQ(second.bind(run.port), -1);
    EXPECT_FALSE(second.run([](std::unique_ptr<Connection>) {}));
}

}  // namespace
}  // namespace orindel
