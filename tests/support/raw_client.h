#pragma once
// A bare TCP client on 127.0.0.1 for what an HTTP client library will not
// do: send a request head byte by byte, pipeline requests, stay idle, or
// send a malformed request.
#include <chrono>
#include <string>
#include <string_view>

#include "app/http/socket.h"

namespace orindel::test {

class RawClient {
public:
    // Connects; throws std::runtime_error when it cannot.
    explicit RawClient(int port);
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // False when the bytes could not all be sent.
    bool send(std::string_view bytes);
    // Reads until `text` has arrived, the peer closes or `limit` passes; returns
    // everything read so far.
    std::string read_until(std::string_view text, std::chrono::milliseconds limit);
    // Reads until the peer closes or `limit` passes.
    std::string read_to_end(std::chrono::milliseconds limit);
    // True when the peer closed the connection within `limit`.
    bool closed_within(std::chrono::milliseconds limit);

private:
    Socket socket_;
    bool peer_closed_ = false;
};

}  // namespace orindel::test
