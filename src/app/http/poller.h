#pragma once
// The reactor's wait for readable sockets, with each system's own call:
// epoll, woken through an eventfd, on Linux (poller_posix.cpp); WSAPoll,
// woken through a loopback datagram, on Windows (poller_windows.cpp).
//
// Readable means data, a connection waiting to be taken, or the peer's end
// or failure: the reader learns which by reading. All calls but wake() are
// made by the one thread that waits.
#include <chrono>
#include <memory>
#include <vector>

#include "app/http/socket.h"

namespace orindel {

class Poller {
public:
    Poller();
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // False when the system gave no means to wait or to be woken.
    bool is_open() const;

    // Watches `socket` until remove(); false when it cannot be watched.
    bool add(SocketHandle socket);
    // Stops and resumes watching `socket` while keeping it in the set.
    void pause(SocketHandle socket);
    void resume(SocketHandle socket);
    // Before the socket is closed.
    void remove(SocketHandle socket);

    struct Ready {
        std::vector<SocketHandle> sockets;  // readable, in the order the system gave
        bool woken = false;                 // wake() was called since the last wait that said so
    };
    // Waits up to `limit` for readable sockets or a wake(), and fills `ready`.
    // False when waiting failed; an interrupted wait is an empty one.
    bool wait(std::chrono::milliseconds limit, Ready& ready);
    // Ends the current or next wait; callable from any thread.
    void wake();

private:
    struct State;  // each system's own
    std::unique_ptr<State> state_;
};

}  // namespace orindel
