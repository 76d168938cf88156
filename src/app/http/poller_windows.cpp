// The reactor's wait on Windows: WSAPoll over the watched sockets and a
// datagram socket on 127.0.0.1 connected to its own address, to which
// wake() sends a byte. Being connected to itself, it takes datagrams from no
// other socket.
//
// WSAPoll takes the whole set as an array at every call: the array is built
// again at the first wait after the set changed. Its known faults miss a
// server's sockets: a connect that fails is not reported (nothing connects
// here), and a socket the system cannot poll comes back as POLLNVAL, which
// counts as readable here so that reading it fails and the reactor lets it
// go.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <unordered_map>

#include "app/http/poller.h"

namespace orindel {

namespace {

SOCKET socket_of(SocketHandle socket) { return static_cast<SOCKET>(socket); }

Socket open_wake_socket() {
    prepare_sockets();
    Socket wake(static_cast<SocketHandle>(
        ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)));
    if (!wake.is_open()) return {};
    SOCKET socket = socket_of(wake.handle());
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    u_long on = 1;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::ioctlsocket(socket, FIONBIO, &on) != 0)
        return {};
    return wake;
}

}  // namespace

struct Poller::State {
    Socket wake;
    // Each socket in the set, and whether it is watched now (not paused).
    std::unordered_map<SocketHandle, bool> sockets;
    // The wake socket first, then the watched sockets.
    std::vector<WSAPOLLFD> polled;
    bool changed = true;
};

Poller::Poller() : state_(std::make_unique<State>()) { state_->wake = open_wake_socket(); }

Poller::~Poller() = default;

bool Poller::is_open() const { return state_->wake.is_open(); }

bool Poller::add(SocketHandle socket) {
    if (!state_->sockets.emplace(socket, true).second) return false;
    state_->changed = true;
    return true;
}

void Poller::pause(SocketHandle socket) {
    auto found = state_->sockets.find(socket);
    if (found == state_->sockets.end() || !found->second) return;
    found->second = false;
    state_->changed = true;
}

void Poller::resume(SocketHandle socket) {
    auto found = state_->sockets.find(socket);
    if (found == state_->sockets.end() || found->second) return;
    found->second = true;
    state_->changed = true;
}

void Poller::remove(SocketHandle socket) {
    if (state_->sockets.erase(socket) > 0) state_->changed = true;
}

bool Poller::wait(std::chrono::milliseconds limit, Ready& ready) {
    ready.sockets.clear();
    ready.woken = false;
    std::vector<WSAPOLLFD>& polled = state_->polled;
    if (state_->changed) {
        polled.clear();
        polled.push_back({socket_of(state_->wake.handle()), POLLRDNORM, 0});
        for (const auto& [socket, watched] : state_->sockets)
            if (watched) polled.push_back({socket_of(socket), POLLRDNORM, 0});
        state_->changed = false;
    }
    int count = ::WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), static_cast<INT>(limit.count()));
    if (count == SOCKET_ERROR) return ::WSAGetLastError() == WSAEINTR;
    for (size_t i = 1; i < polled.size(); ++i)
        if (polled[i].revents != 0) ready.sockets.push_back(static_cast<SocketHandle>(polled[i].fd));
    if (polled[0].revents != 0) {
        char drained[64];
        while (::recv(polled[0].fd, drained, sizeof drained, 0) > 0) {
        }
        ready.woken = true;
    }
    return true;
}

void Poller::wake() {
    char byte = 1;
    // Fails only when unread bytes fill the buffer, which wakes the wait already.
    ::send(socket_of(state_->wake.handle()), &byte, 1, 0);
}

}  // namespace orindel
