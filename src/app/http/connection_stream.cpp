/*
 * Adapts a Connection to httplib's stream interface: a worker reads the request from bytes the
 * reactor already gathered before touching the socket, and writes its answer through here. Small
 * reads refill the connection's buffer while large ones go straight to the caller, and an optional
 * read deadline bounds every wait. A final answer head that is not chunked is held and sent
 * together with the first body write or at end_answer; its status and Connection field decide
 * whether the connection may carry another request. Addresses are asked of the system once per
 * connection.
 */
#include "app/http/connection_stream.h"

#include <algorithm>
#include <cstring>

namespace orindel {

namespace {

constexpr size_t READ_CHUNK = 16 * 1024;

// An interrupted wait is retried with the full limit; a timeout (0) or any other failure gives
// false.
bool wait_for(SocketHandle socket, SocketWait what, std::chrono::milliseconds limit) {
    for (;;) {
        int ready = wait_for_socket(socket, what, limit);
        if (ready > 0) return true;
        if (ready == 0 || last_socket_failure() != SocketFailure::Interrupted) return false;
    }
}

// `ask` is peer_address or local_address.
const Connection::Address& address_once(Connection::Address& known, SocketHandle socket,
                                        bool (*ask)(SocketHandle, std::string&, int&)) {
    if (!known.known) {
        // known is set whatever ask returns, so each address is asked at most once per connection.
        ask(socket, known.ip, known.port);
        known.known = true;
    }
    return known;
}

// A final answer's head: "HTTP/1.x NNN ..." with NNN of 200 or more.
int final_status_of(std::string_view bytes) {
    // 12 bytes is the shortest "HTTP/1.x NNN " prefix, with the digits at offsets 9 to 11. 1xx
    // answers such as 100 Continue give 0, so they are not held as final heads.
    if (bytes.size() < 12 || !bytes.starts_with("HTTP/1.")) return 0;
    std::string_view digits = bytes.substr(9, 3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    int status = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    return status >= 200 ? status : 0;
}

// After these the request's body (or the rest of its head) may still be on
// the wire, so the connection cannot carry another request.
bool request_may_be_unread(int status) {
    switch (status) {
        case 400: case 408: case 411: case 413: case 414: case 417: case 431: return true;
        default: return false;
    }
}

}  // namespace

bool ConnectionStream::is_readable() const {
    // Bytes already buffered make the stream readable at once, whatever the socket holds.
    if (!connection_.unread().empty()) return true;
    // With input closed nothing more is taken from the socket, so an empty buffer means nothing to
    // read.
    if (connection_.input_closed) return false;
    return wait_for(connection_.handle(), SocketWait::Readable, read_wait());
}

std::chrono::milliseconds ConnectionStream::read_wait() const {
    // Without a deadline each wait gets the full read timeout; with one it is cut to what is left,
    // rounded up: 1.2 s left and a 5 s timeout give 1200 ms, and 0.3 ms left still gives 1 ms.
    if (!read_deadline_) return timeouts_.read;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*read_deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        // A passed deadline is remembered in timed_out_ and yields a zero wait, which read takes
        // as the signal to give up.
        timed_out_ = true;
        return std::chrono::milliseconds(0);
    }
    return std::min(left, timeouts_.read);
}

bool ConnectionStream::is_writable() const {
    // After a send has failed the stream reports itself unwritable without waiting.
    return !failed_ && wait_for(connection_.handle(), SocketWait::Writable, timeouts_.write);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (connection_.unread().empty()) {
        if (connection_.input_closed) return 0;
        // The buffer is empty, so it restarts at its beginning instead of growing.
        connection_.input.clear();
        connection_.read_pos = 0;
        connection_.scanned = 0;
        // Large reads (a body) go straight to the caller; small ones (httplib
        // reads the head byte by byte) are served from the buffer.
        char* target = ptr;
        size_t room = size;
        // One receive into the buffer serves httplib's many one-byte head reads; the surplus stays
        // for later calls or the next pipelined request.
        if (size < READ_CHUNK) {
            connection_.input.resize(READ_CHUNK);
            target = connection_.input.data();
            room = READ_CHUNK;
        }
        ssize_t got;
        for (;;) {
            // The deadline is checked before every receive, so a client that trickles bytes cannot
            // stretch a read past it.
            if (read_deadline_ && read_wait().count() == 0) {
                connection_.input.clear();
                return -1;
            }
            got = receive(connection_.handle(), target, room);
            if (got >= 0) break;
            SocketFailure failure = last_socket_failure();
            if (failure == SocketFailure::Interrupted) continue;
            if (failure == SocketFailure::WouldBlock) {
                if (wait_for(connection_.handle(), SocketWait::Readable, read_wait())) continue;
                read_wait();  // marks a deadline that has passed meanwhile
            }
            connection_.input.clear();
            return -1;
        }
        bytes_moved_ += static_cast<size_t>(got);
        // Bytes read straight into the caller's memory are returned as they are; bytes read into
        // the buffer are copied out below.
        if (target == ptr) return got;
        connection_.input.resize(static_cast<size_t>(got));
        // 0 is the peer closing, and the buffer is left empty.
        if (got == 0) return 0;
    }
    std::string_view unread = connection_.unread();
    size_t n = std::min(size, unread.size());
    std::memcpy(ptr, unread.data(), n);
    // read_pos advances, so the rest is served by later reads or left for the next request on this
    // connection.
    connection_.read_pos += n;
    return static_cast<ssize_t>(n);
}

void ConnectionStream::note_answer_head(std::string_view head) {
    int status = final_status_of(head);
    // After these statuses part of the request may be unread, so the connection closes after the
    // answer.
    if (request_may_be_unread(status)) closes_connection_ = true;
    size_t end = head.find("\r\n\r\n");
    // Only the header lines are searched; keeping the CRLF that ends the last one lets
    // "\r\nConnection: close\r\n" match the final field too. The match is exact in case and
    // spacing.
    std::string_view fields = head.substr(0, end == std::string_view::npos ? head.size() : end + 2);
    if (fields.find("\r\nConnection: close\r\n") != std::string_view::npos) closes_connection_ = true;
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (failed_) return -1;
    if (discarding_) return static_cast<ssize_t>(size);
    std::string_view bytes(ptr, size);
    // A second 100 Continue for the same request is dropped; continue_sent lives in the
    // Connection, so it also covers one sent before the body was gathered.
    if (bytes.starts_with("HTTP/1.1 100 ")) {
        if (connection_.continue_sent) return static_cast<ssize_t>(size);
        connection_.continue_sent = true;
    }
    // A final head that is not chunked is held so that it and the next write go out in one send; a
    // chunked head is sent at once.
    if (held_.empty() && final_status_of(bytes) != 0) {
        note_answer_head(bytes);
        if (bytes.find("\r\nTransfer-Encoding: chunked\r\n") == std::string_view::npos) {
            held_.assign(bytes);
            return static_cast<ssize_t>(size);
        }
    }
    // Any held head and these bytes go out as two parts of one send_all, and the hold is released
    // either way.
    bool sent = send_all(held_, bytes);
    held_.clear();
    return sent ? static_cast<ssize_t>(size) : -1;
}

bool ConnectionStream::end_answer() {
    // A discarded answer sent nothing, so only the flag is cleared and the earlier failure state
    // reported.
    if (discarding_) {
        discarding_ = false;
        return !failed_;
    }
    // A head held with no write after it, as for an answer with an empty body, is sent here.
    if (!held_.empty()) {
        bool sent = send_all(held_, {});
        held_.clear();
        if (!sent) return false;
    }
    return !failed_;
}

bool ConnectionStream::send_all(std::string_view first, std::string_view second) {
    while (!first.empty() || !second.empty()) {
        // send_some may take less than offered, and the count is taken off `first` before
        // `second`: first 100 bytes, second 500, sent 150 empties first and takes 50 off second.
        ssize_t sent = send_some(connection_.handle(), first, second);
        if (sent < 0) {
            SocketFailure failure = last_socket_failure();
            if (failure == SocketFailure::Interrupted) continue;
            if (failure == SocketFailure::WouldBlock &&
                wait_for(connection_.handle(), SocketWait::Writable, timeouts_.write))
                continue;
            // Any other failure, or a write wait that ran out, marks the stream failed, so every
            // later write returns -1 at once.
            failed_ = true;
            return false;
        }
        size_t left = static_cast<size_t>(sent);
        bytes_moved_ += left;
        size_t from_first = std::min(left, first.size());
        first.remove_prefix(from_first);
        second.remove_prefix(std::min(left - from_first, second.size()));
    }
    return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    const Connection::Address& remote = address_once(connection_.remote, connection_.handle(), peer_address);
    ip = remote.ip;
    port = remote.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    const Connection::Address& local = address_once(connection_.local, connection_.handle(), local_address);
    ip = local.ip;
    port = local.port;
}

}  // namespace orindel
