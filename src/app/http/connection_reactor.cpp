#include "app/http/connection_reactor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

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

bool ConnectionReactor::run(const Ready& ready) {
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
                read_head(fd, ready);
            }
        }
        auto now = Clock::now();
        if (now >= next_sweep) {
            drop_expired();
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
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = connection->fd();
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, connection->fd(), &event) != 0) return;  // closed
    int fd = connection->fd();
    waiting_[fd] = std::move(connection);
}

void ConnectionReactor::read_head(int fd, const Ready& ready) {
    auto found = waiting_.find(fd);
    if (found == waiting_.end()) return;
    Connection& connection = *found->second;
    connection.compact();
    bool whole = false;
    for (;;) {
        size_t had = connection.input.size();
        connection.input.resize(had + READ_CHUNK);
        ssize_t got = ::recv(fd, connection.input.data() + had, READ_CHUNK, 0);
        connection.input.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
            waiting_.erase(found);  // the peer has gone: close
            return;
        }
        if (connection.has_whole_head()) {
            whole = true;
            break;
        }
        if (connection.input.size() >= limits_.head_bytes) {
            connection.input_closed = true;
            whole = true;
            break;
        }
        if (got < 0) break;  // nothing more for now
    }
    if (!whole) return;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
    std::unique_ptr<Connection> taken = std::move(found->second);
    waiting_.erase(found);
    ready(std::move(taken));
}

void ConnectionReactor::take_returned(const Ready& ready) {
    std::vector<std::unique_ptr<Connection>> returned;
    {
        std::lock_guard lock(returned_mutex_);
        returned.swap(returned_);
    }
    for (auto& connection : returned) {
        if (connection->has_whole_head()) {
            ready(std::move(connection));
            continue;
        }
        watch(std::move(connection));
    }
}

void ConnectionReactor::drop_expired() {
    auto now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second->deadline <= now) {
            ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, it->first, nullptr);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace orindel
