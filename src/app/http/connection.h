#pragma once
// One client connection of the service: its socket and the bytes read from it
// that no request has used yet. The bytes travel with the connection between
// the reactor (which waits for a whole request head) and a worker (which
// answers it), so a pipelined next request is never lost.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "app/http/socket.h"

namespace orindel {

struct Connection {
    explicit Connection(Socket accepted) : socket(std::move(accepted)) {}

    Socket socket;
    SocketHandle handle() const { return socket.handle(); }
    std::string input;       // bytes received; input[read_pos..] not yet used
    size_t read_pos = 0;
    size_t scanned = 0;      // input[..scanned] holds no end of a head
    // Set when the head grew past its size limit: the worker answers from the
    // bytes at hand and reads nothing more from the socket.
    bool input_closed = false;
    std::chrono::steady_clock::time_point deadline;
    // Both ends' addresses, asked of the system once per connection rather
    // than once per request.
    struct Address {
        std::string ip;
        int port = 0;
        bool known = false;
    };
    Address remote;
    Address local;

    // Continue for the request being answered was already sent (before the
    // request waited for its body): a second one is not sent.
    bool continue_sent = false;

    // A request whose head was accepted before its body had arrived whole:
    // the reactor gathers the body here, so no worker waits on a slow
    // client, and hands the connection on once `body` holds `body_length`
    // bytes. The head stays in `input` to be read again.
    std::string body;
    size_t body_length = 0;
    std::string body_method;  // of that request, for the log line of a body that comes too late
    std::string body_path;
    bool gathering_body() const { return body.size() < body_length; }
    bool body_gathered() const { return body_length > 0 && body.size() == body_length; }
    // Moves the bytes of the body already at hand (those after `read_pos`,
    // where the head just read ends) into `body`, with room for all of it,
    // and sets `read_pos` back to `request_start` for the head to be read
    // again.
    void wait_for_body(size_t request_start, size_t length);

    std::string_view unread() const { return std::string_view(input).substr(read_pos); }
    // Drops the used bytes, keeping the unread ones.
    void compact();
    // True when the unread bytes hold a whole request head (up to the empty
    // line that ends it).
    bool has_whole_head();
    // After an answer on a kept-alive connection: waits up to `patience` for
    // the next request head, reading what arrives into `input`. True once a
    // whole head is at hand; false when none came in time, `input` reached
    // `max_bytes`, or the peer closed or failed (the reactor then sees the
    // same and closes). Clients that send their next request at once are
    // answered by the same worker without a round trip through the reactor.
    bool await_next_head(std::chrono::microseconds patience, size_t max_bytes);
    // Closes after an answer to a request that may not have been read whole:
    // what the client still sends is read and dropped for a moment first, as
    // closing on unread bytes resets the connection and can destroy the
    // answer before the client reads it.
    void close_after_refusal();
};

}  // namespace orindel
