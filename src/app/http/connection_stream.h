#pragma once
// The byte stream that httplib reads one request from and writes its answer
// to, over a connection the service owns.
//
// Reads come first from the connection's own buffer (what the reactor already
// received), then from the socket, and whatever is read past this request
// stays in the buffer for the next one.
//
// Writes: the head of an answer with a known length is held back and leaves
// together with the first piece of the body (or at the end of the answer),
// so a small answer is one write; with TCP_NODELAY nothing then waits for
// the peer's delayed acknowledgement. The head of a chunked (streamed)
// answer and every later chunk leave at once.
#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "app/http/connection.h"

namespace orindel {

struct StreamTimeouts {
    std::chrono::milliseconds read{5000};
    std::chrono::milliseconds write{5000};
};

class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(Connection& connection, StreamTimeouts timeouts)
        : connection_(connection), timeouts_(timeouts) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return static_cast<socket_t>(connection_.handle()); }

    // Sends what is still held once an answer is complete; false when the
    // connection cannot be used any more.
    bool end_answer();
    // True when the last answer said the connection closes (its own
    // "Connection: close", or a status after which the rest of the request
    // may still be unread).
    bool closes_connection() const { return closes_connection_; }
    // Drops the rest of the answer being written: the request it answers is
    // put aside to be answered once its body is there.
    void discard_answer() { discarding_ = true; }
    // Reads fail once `deadline` has passed (a body that arrives too
    // slowly); timed_out() then says so.
    void set_read_deadline(std::chrono::steady_clock::time_point deadline) { read_deadline_ = deadline; }
    void clear_read_deadline() {
        read_deadline_.reset();
        timed_out_ = false;
    }
    bool timed_out() const { return timed_out_; }

    // Bytes of requests read and answers written since the last call.
    size_t take_bytes_moved() { return std::exchange(bytes_moved_, 0); }

private:
    void note_answer_head(std::string_view head);
    bool send_all(std::string_view first, std::string_view second);
    // How long a read may wait now, at most timeouts_.read.
    std::chrono::milliseconds read_wait() const;

    Connection& connection_;
    StreamTimeouts timeouts_;
    std::string held_;
    bool failed_ = false;
    bool discarding_ = false;
    std::optional<std::chrono::steady_clock::time_point> read_deadline_;
    mutable bool timed_out_ = false;
    bool closes_connection_ = false;
    size_t bytes_moved_ = 0;
};

}  // namespace orindel
