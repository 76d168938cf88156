// The frame's sockets on Linux: BSD sockets, errno.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "app/http/socket.h"
#include "app/http/socket_address.h"

namespace orindel {

namespace {

// SocketHandle is wide enough for a descriptor, so the narrowing keeps its value, and NO_SOCKET
// (-1) stays -1.
int fd_of(SocketHandle socket) { return static_cast<int>(socket); }

}  // namespace

void close_socket(SocketHandle socket) { ::close(fd_of(socket)); }

// Reads errno, so it must be called straight after the failing socket call, before anything else
// can overwrite errno.
SocketFailure last_socket_failure() {
    switch (errno) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // On Linux the two codes are equal, and a repeated case label would not compile, hence the
        // guard.
        case EWOULDBLOCK:
#endif
            return SocketFailure::WouldBlock;
        case EINTR: return SocketFailure::Interrupted;
        case ECONNRESET: case ECONNABORTED: case EPIPE: case ENOTCONN: return SocketFailure::PeerGone;
        case EMFILE: case ENFILE: case ENOBUFS: case ENOMEM: return SocketFailure::NoResources;
        default: return SocketFailure::Other;
    }
}

void prepare_sockets() {}

// SOCK_NONBLOCK and SOCK_CLOEXEC are set by the same call that creates the descriptor, so there is
// no moment when a child started from another thread could inherit it.
Socket listen_on_loopback(int port) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.is_open()) return {};
    int fd = fd_of(socket.handle());
    // Lets a restarted service bind while connections of the last run linger
    // in TIME_WAIT; a port another socket listens on is still refused.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = socket_address::loopback(port);
    // On a failed bind or listen, the empty Socket is returned and the local one closes the
    // descriptor as it goes out of scope. With port 0 the system picks the port; local_port then
    // reports it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0)
        return {};
    return socket;
}

// Only an IPv4 address fits here, which is what listen_on_loopback and connect_to_loopback create.
int local_port(SocketHandle socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

Socket accept_connection(SocketHandle listener) {
    // accept4 sets both flags at once on the new descriptor. A -1 result becomes a Socket that is
    // not open and is never closed, and errno is left for last_socket_failure.
    return Socket(::accept4(fd_of(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
}

Socket connect_to_loopback(int port) {
    // No SOCK_NONBLOCK, so connect waits until the connection is made or refused.
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.is_open()) return {};
    sockaddr_in address = socket_address::loopback(port);
    if (::connect(fd_of(socket.handle()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return socket;
}

void set_no_delay(SocketHandle socket) {
    int on = 1;
    ::setsockopt(fd_of(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// On a non-blocking socket with nothing waiting, this returns -1 with EAGAIN, which maps to
// WouldBlock.
ssize_t receive(SocketHandle socket, char* buffer, size_t size) { return ::recv(fd_of(socket), buffer, size, 0); }

ssize_t send_some(SocketHandle socket, std::string_view first, std::string_view second) {
    iovec parts[2];
    int count = 0;
    for (std::string_view part : {first, second})
        if (!part.empty()) parts[count++] = {const_cast<char*>(part.data()), part.size()};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<size_t>(count);
    // MSG_NOSIGNAL turns a write to a closed peer into -1 with EPIPE (PeerGone) instead of a
    // signal. A short count is possible: with a 100-byte head and a 4000-byte body, 1500 taken
    // means the caller resends from byte 1400 of the body.
    return ::sendmsg(fd_of(socket), &message, MSG_NOSIGNAL);
}

void shutdown_sending(SocketHandle socket) { ::shutdown(fd_of(socket), SHUT_WR); }

int wait_for_socket(SocketHandle socket, SocketWait wait, std::chrono::nanoseconds limit) {
    if (limit.count() < 0) limit = {};
    // Split into seconds and the nanosecond rest: 1,500,000,000 ns gives {1, 500000000}. ppoll
    // keeps the full nanosecond precision, which poll's milliseconds would lose.
    timespec span{static_cast<time_t>(limit.count() / 1000000000), static_cast<long>(limit.count() % 1000000000)};
    pollfd pfd{fd_of(socket), static_cast<short>(wait == SocketWait::Readable ? POLLIN : POLLOUT), 0};
    int ready = ::ppoll(&pfd, 1, &span, nullptr);
    // poll reports POLLHUP and POLLERR even when they were not asked for, so a hung-up or failed
    // socket also gives 1. A failure keeps ppoll's -1 and its errno.
    return ready > 0 ? 1 : ready;
}

bool peer_hung_up(SocketHandle socket) {
    char byte;
    for (;;) {
        // MSG_PEEK leaves any byte for the next receive. MSG_DONTWAIT keeps this from waiting even
        // on the blocking client socket from connect_to_loopback.
        ssize_t got = ::recv(static_cast<int>(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0) return false;
        if (got == 0) return true;
        if (errno == EINTR) continue;
        // EAGAIN means the connection is alive with nothing to read. Any other error counts as
        // hung up.
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

bool peer_address(SocketHandle socket, std::string& ip, int& port) {
    int handle = fd_of(socket);
    // The lambda binds the descriptor, so address_of can call getpeername with Linux's socklen_t
    // length.
    return socket_address::address_of<socklen_t>(
        [handle](sockaddr* address, socklen_t* length) { return ::getpeername(handle, address, length); }, ip, port);
}

bool local_address(SocketHandle socket, std::string& ip, int& port) {
    int handle = fd_of(socket);
    return socket_address::address_of<socklen_t>(
        [handle](sockaddr* address, socklen_t* length) { return ::getsockname(handle, address, length); }, ip, port);
}

}  // namespace orindel
