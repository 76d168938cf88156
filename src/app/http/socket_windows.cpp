// The frame's sockets on Windows: Winsock, WSAGetLastError(). A socket is a
// handle that child processes would inherit unless told otherwise; a
// connection a child held on to would stay open after the service closed
// it, so none of these is inheritable.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>

#include "app/http/socket.h"
#include "app/http/socket_address.h"

namespace orindel {

namespace {

SOCKET socket_of(SocketHandle socket) { return static_cast<SOCKET>(socket); }

SocketHandle handle_of(SOCKET socket) { return static_cast<SocketHandle>(socket); }

Socket open_tcp_socket() {
    prepare_sockets();
    return Socket(handle_of(
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)));
}

bool set_non_blocking(SOCKET socket) {
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

void close_socket(SocketHandle socket) { ::closesocket(socket_of(socket)); }

SocketFailure last_socket_failure() {
    switch (::WSAGetLastError()) {
        case WSAEWOULDBLOCK: return SocketFailure::WouldBlock;
        case WSAEINTR: return SocketFailure::Interrupted;
        case WSAECONNRESET: case WSAECONNABORTED: case WSAENETRESET: case WSAENOTCONN: case WSAESHUTDOWN:
        case WSAEDISCON:
            return SocketFailure::PeerGone;
        case WSAEMFILE: case WSAENOBUFS: return SocketFailure::NoResources;
        default: return SocketFailure::Other;
    }
}

// Winsock's start-up, once for the process; it is never cleaned up, as
// sockets are used until the process ends.
void prepare_sockets() {
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

Socket listen_on_loopback(int port) {
    Socket socket = open_tcp_socket();
    if (!socket.is_open()) return {};
    SOCKET listener = socket_of(socket.handle());
    // Without it another program could bind the same address with
    // SO_REUSEADDR and take connections meant for the service.
    BOOL on = TRUE;
    if (::setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        return {};
    sockaddr_in address = socket_address::loopback(port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 || !set_non_blocking(listener))
        return {};
    return socket;
}

int local_port(SocketHandle socket) {
    sockaddr_in address{};
    int length = sizeof address;
    if (::getsockname(socket_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

Socket accept_connection(SocketHandle listener) {
    Socket socket(handle_of(::accept(socket_of(listener), nullptr, nullptr)));
    if (!socket.is_open()) return {};
    SOCKET accepted = socket_of(socket.handle());
    // A taken connection has the listener's properties; both are made sure of.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
    if (!set_non_blocking(accepted)) return {};
    return socket;
}

Socket connect_to_loopback(int port) {
    Socket socket = open_tcp_socket();
    if (!socket.is_open()) return {};
    sockaddr_in address = socket_address::loopback(port);
    if (::connect(socket_of(socket.handle()), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
    return socket;
}

void set_no_delay(SocketHandle socket) {
    BOOL on = TRUE;
    ::setsockopt(socket_of(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

ssize_t receive(SocketHandle socket, char* buffer, size_t size) {
    return ::recv(socket_of(socket), buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)), 0);
}

ssize_t send_some(SocketHandle socket, std::string_view first, std::string_view second) {
    WSABUF parts[2];
    DWORD count = 0;
    for (std::string_view part : {first, second})
        if (!part.empty())
            parts[count++] = {static_cast<ULONG>(std::min<size_t>(part.size(), ULONG_MAX)), const_cast<char*>(part.data())};
    if (count == 0) return 0;
    DWORD sent = 0;
    if (::WSASend(socket_of(socket), parts, count, &sent, 0, nullptr, nullptr) != 0) return -1;
    return static_cast<ssize_t>(sent);
}

void shutdown_sending(SocketHandle socket) { ::shutdown(socket_of(socket), SD_SEND); }

int wait_for_socket(SocketHandle socket, SocketWait wait, std::chrono::nanoseconds limit) {
    // WSAPoll counts in milliseconds: a wait of a part of one is a whole one,
    // so that a caller counting down to its deadline never spins.
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(std::max(limit, std::chrono::nanoseconds(0)));
    WSAPOLLFD pfd{socket_of(socket), static_cast<SHORT>(wait == SocketWait::Readable ? POLLRDNORM : POLLWRNORM), 0};
    int ready = ::WSAPoll(&pfd, 1, static_cast<INT>(std::min<long long>(milliseconds.count(), INT_MAX)));
    return ready > 0 ? 1 : ready == 0 ? 0 : -1;
}

bool peer_hung_up(SocketHandle socket) {
    // A socket with nothing to read has not hung up; one that can be read
    // has either bytes waiting or its end (or a failure) to tell.
    if (wait_for_socket(socket, SocketWait::Readable, std::chrono::nanoseconds(0)) == 0) return false;
    char byte;
    int got = ::recv(socket_of(socket), &byte, 1, MSG_PEEK);
    if (got > 0) return false;
    return got == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK;
}

bool peer_address(SocketHandle socket, std::string& ip, int& port) {
    SOCKET handle = socket_of(socket);
    return socket_address::address_of<int>(
        [handle](sockaddr* address, int* length) { return ::getpeername(handle, address, length); }, ip, port);
}

bool local_address(SocketHandle socket, std::string& ip, int& port) {
    SOCKET handle = socket_of(socket);
    return socket_address::address_of<int>(
        [handle](sockaddr* address, int* length) { return ::getsockname(handle, address, length); }, ip, port);
}

}  // namespace orindel
