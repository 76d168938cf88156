#pragma once
// The service's listening socket and every connection that is not being
// answered, watched by one thread with epoll.
//
// A connection costs no worker while it is idle or still sending its request
// head: the reactor reads the head into the connection's buffer and hands
// the connection to `ready` only once the whole head is there. A head that
// does not arrive whole within `head_time` (counted from the accept, or from
// the end of the previous answer on a kept-alive connection) ends the
// connection; one that grows past `head_bytes` is handed over as it is, to be
// refused. Workers give kept-alive connections back with give_back().
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "app/http/connection.h"

namespace orindel {

struct ReactorLimits {
    std::chrono::milliseconds head_time{5000};
    size_t head_bytes = 64 * 1024;
};

class ConnectionReactor {
public:
    using Ready = std::function<void(std::unique_ptr<Connection>)>;

    explicit ConnectionReactor(ReactorLimits limits = {});
    ~ConnectionReactor();
    ConnectionReactor(const ConnectionReactor&) = delete;
    ConnectionReactor& operator=(const ConnectionReactor&) = delete;

    // Binds 127.0.0.1:port (0 lets the system pick) and listens; returns the
    // port, or -1.
    int bind(int port);
    int listen_fd() const { return listen_.get(); }
    // Watches the socket until stop(); false when it was never bound.
    bool run(const Ready& ready);
    // Ends run() soon; callable from any thread.
    void stop();
    // Takes back a connection after its answer; thread-safe.
    void give_back(std::unique_ptr<Connection> connection);

private:
    void accept_all();
    void watch(std::unique_ptr<Connection> connection);
    void read_head(int fd, const Ready& ready);
    void take_returned(const Ready& ready);
    void drop_expired();
    void wake();

    ReactorLimits limits_;
    FileDescriptor listen_;
    FileDescriptor epoll_;
    FileDescriptor wake_;
    std::atomic<bool> stopping_{false};
    std::chrono::steady_clock::time_point accept_paused_until_{};
    bool accept_paused_ = false;
    std::unordered_map<int, std::unique_ptr<Connection>> waiting_;
    std::mutex returned_mutex_;
    std::vector<std::unique_ptr<Connection>> returned_;
};

}  // namespace orindel
