/*
 * Acts as a minimal HTTP server on a POSIX loopback socket. The constructor binds port 0 and
 * listens. answer_once or answer_and_hold then serve one connection on a background thread, and
 * the latter sets peer_closed_ under mutex_ when the client hangs up. fill_queue packs the backlog
 * with unaccepted connections, and the destructor shuts the socket down to wake accept before
 * joining.
 */
#include "support/raw_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace orindel::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Binding port 0 lets the system pick a free port, which getsockname then reads back into `port`.
int bound_socket(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Reads the head and a Content-Length body, so that closing afterwards does
// not reset the connection under unread bytes.
void read_request(int fd) {
    std::string seen;
    char buffer[65536];
    size_t needed = std::string::npos;
    // needed stays npos until the blank line ends the head. It then becomes head_end plus four
    // plus Content-Length: a head ending at 120 with Content-Length: 10 needs 134 bytes.
    while (needed == std::string::npos || seen.size() < needed) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        seen.append(buffer, static_cast<size_t>(n));
        size_t head_end = seen.find("\r\n\r\n");
        if (needed == std::string::npos && head_end != std::string::npos) {
            size_t length = 0;
            size_t at = seen.find("Content-Length: ");
            // The header is matched case-sensitively and only inside the head. The offset 16 is
            // the length of "Content-Length: ".
            if (at != std::string::npos && at < head_end) length = std::stoul(seen.substr(at + 16));
            needed = head_end + 4 + length;
        }
    }
}

}  // namespace

RawListener::RawListener(int backlog) {
    fd_ = bound_socket(port_);
    if (listen(fd_, backlog) != 0) throw std::runtime_error("cannot listen");
}

RawListener::~RawListener() {
    stopping_ = true;
    shutdown(fd_, SHUT_RDWR);  // wakes an accept() that is still waiting
    if (thread_.joinable()) thread_.join();
    for (int fd : queued_) close(fd);
    close(fd_);
}

void RawListener::answer_once(std::string reply) {
    thread_ = std::thread([this, reply = std::move(reply)] {
        int connection = accept(fd_, nullptr, nullptr);
        if (connection < 0) return;
        read_request(connection);
        (void)!write(connection, reply.data(), reply.size());
        close(connection);
    });
}

void RawListener::answer_and_hold(std::string reply) {
    thread_ = std::thread([this, reply = std::move(reply)] {
        int connection = accept(fd_, nullptr, nullptr);
        if (connection < 0) return;
        read_request(connection);
        (void)!write(connection, reply.data(), reply.size());
        char buffer[4096];
        while (!stopping_) {
            pollfd watched{connection, POLLIN, 0};
            // The 100 ms poll timeout lets the loop notice stopping_, so the destructor's join
            // does not hang on an idle client.
            if (poll(&watched, 1, 100) <= 0) continue;
            // Data from the client is read and discarded. Zero or an error from read means the
            // client has closed.
            if (read(connection, buffer, sizeof buffer) > 0) continue;
            std::lock_guard lock(mutex_);
            peer_closed_ = true;
            changed_.notify_all();
            break;
        }
        close(connection);
    });
}

bool RawListener::peer_closed(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return peer_closed_; });
}

void RawListener::fill_queue() {
    sockaddr_in address = loopback(port_);
    // These two connections are never accepted, so with a small backlog they occupy the listen
    // queue.
    for (int i = 0; i < 2; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued_.push_back(fd);
    }
    usleep(100'000);  // let the handshakes settle into the queue
}

int unused_port() {
    int port = 0;
    // Closing the bound socket at once yields a port number that has no listener.
    close(bound_socket(port));
    return port;
}

}  // namespace orindel::test
