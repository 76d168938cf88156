#pragma once
// One client connection of the service: its socket and the bytes read from it
// that no request has used yet. The bytes travel with the connection between
// the reactor (which waits for a whole request head) and a worker (which
// answers it), so a pipelined next request is never lost.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace orindel {

struct Connection {
    explicit Connection(int socket_fd) : fd(socket_fd) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    std::string input;       // bytes received; input[read_pos..] not yet used
    size_t read_pos = 0;
    size_t scanned = 0;      // input[..scanned] holds no end of a head
    // Set when the head grew past its size limit: the worker answers from the
    // bytes at hand and reads nothing more from the socket.
    bool input_closed = false;
    std::chrono::steady_clock::time_point deadline;

    std::string_view unread() const { return std::string_view(input).substr(read_pos); }
    // Drops the used bytes, keeping the unread ones.
    void compact();
    // True when the unread bytes hold a whole request head (up to the empty
    // line that ends it).
    bool has_whole_head();
    // Closes after an answer to a request that may not have been read whole:
    // what the client still sends is read and dropped for a moment first, as
    // closing on unread bytes resets the connection and can destroy the
    // answer before the client reads it.
    void close_after_refusal();
};

}  // namespace orindel
