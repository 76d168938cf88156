#pragma once
// A bare TCP listener on 127.0.0.1 for the failures an HTTP server library
// will not produce: answers that are not HTTP, connections dropped in the
// middle of a body, a service that never takes the request, and connection
// attempts that hang.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orindel::test {

class RawListener {
public:
    // Listens with the given backlog; nothing is accepted until answer_once().
    explicit RawListener(int backlog = 16);
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    int port() const { return port_; }

    // On a thread: accepts one connection, reads the request (head and
    // Content-Length body), writes `reply` and closes the connection.
    void answer_once(std::string reply);

    // Like answer_once(), but the connection then stays open, silent, until
    // the peer closes it; peer_closed() waits up to `limit` for that.
    void answer_and_hold(std::string reply);
    bool peer_closed(std::chrono::milliseconds limit);

    // Fills the accept queue, so that the kernel drops further connection
    // attempts and they hang (listen with a backlog of 0 first).
    void fill_queue();

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> queued_;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool peer_closed_ = false;
};

// A loopback port on which nothing listens.
int unused_port();

}  // namespace orindel::test
