#include "app/http/connection_reactor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t READ_CHUNK = 16 * 1024;
// How often deadlines are checked, and how long accepting pauses when the
// process has no file descriptor left.
constexpr int TICK_MS = 100;

void set_no_delay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

ConnectionReactor::ConnectionReactor(ReactorLimits limits) : limits_(limits) {
    epoll_ = FileDescriptor(::epoll_create1(EPOLL_CLOEXEC));
    wake_ = FileDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_.get();
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &event);
}

ConnectionReactor::~ConnectionReactor() {
    waiting_.clear();
    returned_.clear();
}

int ConnectionReactor::bind(int port) {
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.is_open()) return -1;
    int fd = socket.get();
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    listen_ = std::move(socket);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_.get();
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, listen_.get(), &event);
    return ntohs(address.sin_port);
}

void ConnectionReactor::stop() {
    stopping_ = true;
    wake();
}

void ConnectionReactor::wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_.get(), &one, sizeof one);
}

void ConnectionReactor::give_back(std::unique_ptr<Connection> connection) {
    if (stopping_) return;  // closed by its destructor
    {
        std::lock_guard lock(returned_mutex_);
        returned_.push_back(std::move(connection));
    }
    wake();
}

bool ConnectionReactor::run(const Ready& ready, const LateBody& late_body) {
    if (!listen_.is_open() || !epoll_.is_open() || !wake_.is_open()) return false;
    constexpr int MAX_EVENTS = 256;
    epoll_event events[MAX_EVENTS];
    auto next_sweep = Clock::now();
    while (!stopping_) {
        int count = ::epoll_wait(epoll_.get(), events, MAX_EVENTS, TICK_MS);
        if (count < 0 && errno != EINTR) return false;
        for (int i = 0; i < count && !stopping_; ++i) {
            int fd = events[i].data.fd;
            if (fd == listen_.get()) {
                accept_all();
            } else if (fd == wake_.get()) {
                uint64_t drained;
                while (::read(wake_.get(), &drained, sizeof drained) > 0) {
                }
                take_returned(ready);
            } else {
                read_more(fd, ready);
            }
        }
        auto now = Clock::now();
        if (now >= next_sweep) {
            drop_expired(late_body);
            next_sweep = now + std::chrono::milliseconds(TICK_MS);
        }
        if (accept_paused_ && now >= accept_paused_until_) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = listen_.get();
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, listen_.get(), &event);
            accept_paused_ = false;
        }
    }
    waiting_.clear();
    std::lock_guard lock(returned_mutex_);
    returned_.clear();
    return true;
}

void ConnectionReactor::accept_all() {
    for (;;) {
        int fd = ::accept4(listen_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor for another connection: the waiting ones stay
                // in the listen queue until some have closed.
                epoll_event event{};
                event.data.fd = listen_.get();
                ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, listen_.get(), &event);
                accept_paused_ = true;
                accept_paused_until_ = Clock::now() + std::chrono::milliseconds(TICK_MS);
            }
            return;
        }
        set_no_delay(fd);
        auto connection = std::make_unique<Connection>(fd);
        watch(std::move(connection));
    }
}

void ConnectionReactor::watch(std::unique_ptr<Connection> connection) {
    connection->deadline = Clock::now() + limits_.head_time;
    if (connection->gathering_body())
        connection->deadline += std::chrono::seconds(connection->body_length / limits_.body_bytes_per_second);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = connection->fd();
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, connection->fd(), &event) != 0) return;  // closed
    int fd = connection->fd();
    waiting_[fd] = std::move(connection);
}

void ConnectionReactor::read_more(int fd, const Ready& ready) {
    auto found = waiting_.find(fd);
    if (found == waiting_.end()) return;
    Connection& connection = *found->second;
    Progress progress = connection.gathering_body() ? read_body(connection) : read_head(connection);
    if (progress == Progress::Partial) return;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    std::unique_ptr<Connection> taken = std::move(found->second);
    waiting_.erase(found);
    if (progress == Progress::Whole) ready(std::move(taken));
    // Closed: the peer has gone, and the connection closes with `taken`.
}

ConnectionReactor::Progress ConnectionReactor::read_head(Connection& connection) {
    connection.compact();
    for (;;) {
        size_t had = connection.input.size();
        connection.input.resize(had + READ_CHUNK);
        ssize_t got = ::recv(connection.fd(), connection.input.data() + had, READ_CHUNK, 0);
        connection.input.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Progress::Closed;
        if (connection.has_whole_head()) return Progress::Whole;
        if (connection.input.size() >= limits_.head_bytes) {
            connection.input_closed = true;
            return Progress::Whole;
        }
        if (got < 0) return Progress::Partial;  // nothing more for now
    }
}

ConnectionReactor::Progress ConnectionReactor::read_body(Connection& connection) {
    // A few reads a turn, so that one fast large body does not keep the
    // other connections waiting; the rest is read on the next turns.
    constexpr size_t BODY_READ = 256 * 1024;
    for (int turn = 0; turn < 8; ++turn) {
        size_t had = connection.body.size();
        size_t want = std::min(BODY_READ, connection.body_length - had);
        connection.body.resize(had + want);
        ssize_t got = ::recv(connection.fd(), connection.body.data() + had, want, 0);
        connection.body.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return Progress::Closed;
        if (connection.body_gathered()) return Progress::Whole;
        if (got < 0) return Progress::Partial;
    }
    return Progress::Partial;
}

void ConnectionReactor::take_returned(const Ready& ready) {
    std::vector<std::unique_ptr<Connection>> returned;
    {
        std::lock_guard lock(returned_mutex_);
        returned.swap(returned_);
    }
    for (auto& connection : returned) {
        if (!connection->gathering_body() && connection->has_whole_head()) {
            ready(std::move(connection));
            continue;
        }
        watch(std::move(connection));
    }
}

void ConnectionReactor::drop_expired(const LateBody& late_body) {
    auto now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second->deadline <= now) {
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, it->first, nullptr);
            if (it->second->gathering_body()) answer_late_body(*it->second, late_body);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
}

// The answer is small and the socket's send buffer empty, so one send
// without waiting takes it. What the client still sends is read and dropped
// first: closing on unread bytes would reset the connection and could
// destroy the answer before the client reads it.
void ConnectionReactor::answer_late_body(Connection& connection, const LateBody& late_body) {
    if (!late_body) return;
    std::string answer = late_body(connection);
    [[maybe_unused]] ssize_t sent = ::send(connection.fd(), answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(connection.fd(), SHUT_WR);
    char dropped[READ_CHUNK];
    while (::recv(connection.fd(), dropped, sizeof dropped, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace orindel
