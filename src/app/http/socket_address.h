#pragma once
// What the two halves of the socket layer do alike, word for word: BSD
// sockets and Winsock give the same names to the same address types and
// calls. socket_posix.cpp and socket_windows.cpp include this after their
// own system's socket headers, which declare every name used here.
#include <cstdint>
#include <string>

namespace orindel::socket_address {

// 127.0.0.1:port.
inline sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// The address that `ask` (getpeername or getsockname, bound to a socket,
// taking the system's length type `Length`) fills in, as text and port.
template <typename Length, typename Ask>
bool address_of(Ask ask, std::string& ip, int& port) {
    sockaddr_storage address{};
    Length length = sizeof address;
    if (ask(reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
    return true;
}

}  // namespace orindel::socket_address
