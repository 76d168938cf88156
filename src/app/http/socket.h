#pragma once
// The sockets of the connection frame, with each system's own calls behind
// them: BSD sockets on Linux (socket_posix.cpp), Winsock on Windows
// (socket_windows.cpp). Only the few calls the frame makes are here, and
// their failures come back in the frame's own terms (SocketFailure).
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orindel {

// A descriptor on Linux, a SOCKET on Windows; both fit, and -1 is none on
// both (Windows's INVALID_SOCKET is all ones).
using SocketHandle = std::intptr_t;
constexpr SocketHandle NO_SOCKET = -1;

// close() or closesocket().
void close_socket(SocketHandle socket);

// An owned socket: closed when it goes out of scope, movable, never copied.
class Socket {
public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : handle_(handle) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : handle_(std::exchange(other.handle_, NO_SOCKET)) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, NO_SOCKET);
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SocketHandle handle() const { return handle_; }
    bool is_open() const { return handle_ != NO_SOCKET; }
    void close() {
        if (handle_ != NO_SOCKET) close_socket(std::exchange(handle_, NO_SOCKET));
    }

private:
    SocketHandle handle_ = NO_SOCKET;
};

// Why the last socket call on this thread failed.
enum class SocketFailure {
    WouldBlock,   // nothing to read, no room to write, no connection waiting
    Interrupted,  // a signal came first: the call may simply be made again
    PeerGone,     // the peer reset or closed the connection (for accept: before it was taken)
    NoResources,  // no descriptor or buffer left for another socket
    Other,
};
SocketFailure last_socket_failure();
// A failure after which the same call may well succeed: nothing had come
// yet, or a signal came first.
inline bool is_transient(SocketFailure failure) {
    return failure == SocketFailure::WouldBlock || failure == SocketFailure::Interrupted;
}

// Readies the system's sockets for the process, once (Winsock's start-up;
// nothing on Linux). The calls below that open a socket do it themselves.
void prepare_sockets();

// A non-blocking listening socket on 127.0.0.1:port (0: a free port the
// system picks), not handed down to child processes. No other program can
// bind the same port while it is open. Not open when the port cannot be had.
Socket listen_on_loopback(int port);
// The port a socket is bound to, or -1.
int local_port(SocketHandle socket);
// A connection waiting on `listener`, made non-blocking and not handed down
// to child processes; not open when there is none (last_socket_failure()
// says why).
Socket accept_connection(SocketHandle listener);
// A blocking connection to 127.0.0.1:port, the client's end; not open when
// refused.
Socket connect_to_loopback(int port);

// Sends small writes at once rather than waiting to fill a packet.
void set_no_delay(SocketHandle socket);

// Reads what has arrived, up to `size` bytes: the count, 0 once the peer
// has ended its side, or -1 (last_socket_failure() says why).
ssize_t receive(SocketHandle socket, char* buffer, size_t size);
// Sends as much of `first` and then `second` as the socket takes now, in one
// gathered write; never raises SIGPIPE. Returns the count, or -1.
ssize_t send_some(SocketHandle socket, std::string_view first, std::string_view second = {});
// Ends this side's sending (the peer reads the end); reading goes on.
void shutdown_sending(SocketHandle socket);

// Waits until `socket` can be read (or written), has been hung up or has
// failed: 1; or until `limit` has passed: 0; -1 when waiting failed
// (last_socket_failure() says why). A limit below zero waits not at all.
enum class SocketWait { Readable, Writable };
int wait_for_socket(SocketHandle socket, SocketWait wait, std::chrono::nanoseconds limit);

// Whether the peer of `socket` has hung up (end of file or a failure),
// without waiting and without taking anything it sent: bytes waiting to be
// read mean it has not.
bool peer_hung_up(SocketHandle socket);

// The address of the peer, or of this end: false when the system does not
// say.
bool peer_address(SocketHandle socket, std::string& ip, int& port);
bool local_address(SocketHandle socket, std::string& ip, int& port);

}  // namespace orindel
