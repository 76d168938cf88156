#pragma once
// The service's listening socket and every connection that is not being
// answered, watched by one thread (through Poller, each system's own wait).
//
// A connection costs no worker while it is idle or still sending its request
// head: the reactor reads the head into the connection's buffer and hands
// the connection to `ready` only once the whole head is there. A head that
// does not arrive whole within `head_time` (counted from the accept, or from
// the end of the previous answer on a kept-alive connection) ends the
// connection; one that grows past `head_bytes` is handed over as it is, to be
// refused. Workers give kept-alive connections back with give_back().
//
// A worker may also give back a connection whose request waits for the rest
// of its body (Connection::gathering_body()): the reactor reads the body in
// the same way and hands the connection on once it is whole. A body that is
// not whole by its deadline (`head_time`, plus one second for each
// `body_bytes_per_second` it declares) gets the answer of `late_body` and
// the connection is closed, so a client that sends its body slowly holds no
// worker, and not even a socket for long.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/http/connection.h"
#include "app/http/poller.h"
#include "app/http/socket.h"

namespace orindel {

struct ReactorLimits {
    std::chrono::milliseconds head_time{5000};
    size_t head_bytes = 64 * 1024;
    size_t body_bytes_per_second = 1024 * 1024;
};

class ConnectionReactor {
public:
    using Ready = std::function<void(std::unique_ptr<Connection>)>;
    // The bytes to send for a request whose body came too late.
    using LateBody = std::function<std::string(const Connection&)>;

    explicit ConnectionReactor(ReactorLimits limits = {});
    ~ConnectionReactor();
    ConnectionReactor(const ConnectionReactor&) = delete;
    ConnectionReactor& operator=(const ConnectionReactor&) = delete;

    // Binds 127.0.0.1:port (0 lets the system pick) and listens; returns the
    // port, or -1.
    int bind(int port);
    SocketHandle listen_socket() const { return listen_.handle(); }
    // Watches the socket until stop(); false when it was never bound.
    bool run(const Ready& ready, const LateBody& late_body = {});
    // Ends run() soon; callable from any thread.
    void stop();
    // Takes back a connection after its answer; thread-safe.
    void give_back(std::unique_ptr<Connection> connection);

private:
    void accept_all();
    void watch(std::unique_ptr<Connection> connection);
    void read_more(SocketHandle socket, const Ready& ready);
    // Reads what has arrived of the head, or of the body being gathered.
    enum class Progress { Whole, Partial, Closed /* the peer has gone */ };
    Progress read_head(Connection& connection);
    Progress read_body(Connection& connection);
    void answer_late_body(Connection& connection, const LateBody& late_body);
    void take_returned(const Ready& ready);
    void drop_expired(const LateBody& late_body);

    ReactorLimits limits_;
    Socket listen_;
    Poller poller_;
    std::atomic<bool> stopping_{false};
    std::chrono::steady_clock::time_point accept_paused_until_{};
    bool accept_paused_ = false;
    std::unordered_map<SocketHandle, std::unique_ptr<Connection>> waiting_;
    std::mutex returned_mutex_;
    std::vector<std::unique_ptr<Connection>> returned_;
};

}  // namespace orindel
