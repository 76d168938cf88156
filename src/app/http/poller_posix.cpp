// The reactor's wait on Linux: one epoll set, and an eventfd in it that
// wake() writes to.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/http/poller.h"
#include "app/platform/file_descriptor.h"

namespace orindel {

namespace {

// At most this many ready sockets are taken per wait; the watch is level-triggered, so any others
// are reported again by the next wait.
constexpr int MAX_EVENTS = 256;

int fd_of(SocketHandle socket) { return static_cast<int>(socket); }

int control(int epoll, int operation, int fd, uint32_t events) {
    epoll_event event{};
    event.events = events;
    // The descriptor itself is stored as the event's data, so wait() can tell the wake eventfd
    // from sockets.
    event.data.fd = fd;
    return ::epoll_ctl(epoll, operation, fd, &event);
}

}  // namespace

struct Poller::State {
    FileDescriptor epoll;
    FileDescriptor wake;
    epoll_event events[MAX_EVENTS];
};

Poller::Poller() : state_(std::make_unique<State>()) {
    state_->epoll = FileDescriptor(::epoll_create1(EPOLL_CLOEXEC));
    state_->wake = FileDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    // A failed epoll_create1 or eventfd leaves that descriptor not open, which is_open() reports;
    // the result of this add is not checked.
    control(state_->epoll.get(), EPOLL_CTL_ADD, state_->wake.get(), EPOLLIN);
}

Poller::~Poller() = default;

bool Poller::is_open() const { return state_->epoll.is_open() && state_->wake.is_open(); }

// The peer's end is reported too (EPOLLRDHUP), as readable.
bool Poller::add(SocketHandle socket) {
    return control(state_->epoll.get(), EPOLL_CTL_ADD, fd_of(socket), EPOLLIN | EPOLLRDHUP) == 0;
}

// An empty mask keeps the socket registered while stopping reads; epoll still reports errors and
// hangups on it.
void Poller::pause(SocketHandle socket) { control(state_->epoll.get(), EPOLL_CTL_MOD, fd_of(socket), 0); }

void Poller::resume(SocketHandle socket) {
    control(state_->epoll.get(), EPOLL_CTL_MOD, fd_of(socket), EPOLLIN | EPOLLRDHUP);
}

void Poller::remove(SocketHandle socket) { ::epoll_ctl(state_->epoll.get(), EPOLL_CTL_DEL, fd_of(socket), nullptr); }

bool Poller::wait(std::chrono::milliseconds limit, Ready& ready) {
    ready.sockets.clear();
    ready.woken = false;
    // A negative limit makes epoll_wait wait without end.
    int count = ::epoll_wait(state_->epoll.get(), state_->events, MAX_EVENTS, static_cast<int>(limit.count()));
    // An interrupted wait returns true with an empty ready set; any other error returns false.
    if (count < 0) return errno == EINTR;
    for (int i = 0; i < count; ++i) {
        int fd = state_->events[i].data.fd;
        if (fd != state_->wake.get()) {
            ready.sockets.push_back(fd);
            continue;
        }
        uint64_t drained;
        // The eventfd is non-blocking and one read returns and resets its counter, so several
        // wake() calls collapse into one woken wait; the next read ends the loop with EAGAIN.
        while (::read(state_->wake.get(), &drained, sizeof drained) > 0) {
        }
        ready.woken = true;
    }
    return true;
}

void Poller::wake() {
    uint64_t one = 1;
    // A failed write is ignored; it can only happen when the counter is already nonzero, which
    // wakes the wait anyway.
    [[maybe_unused]] ssize_t ignored = ::write(state_->wake.get(), &one, sizeof one);
}

}  // namespace orindel
