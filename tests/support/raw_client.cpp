/*
 * Wraps one loopback socket. send loops until every byte is written. The read methods gather bytes
 * against a deadline and remember when the peer has closed, so later reads return at once.
 */
#include "support/raw_client.h"

#include <stdexcept>

namespace orindel::test {

RawClient::RawClient(int port) : socket_(connect_to_loopback(port)) {
    if (!socket_.is_open()) throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
}

bool RawClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = send_some(socket_.handle(), bytes);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

std::string RawClient::read_until(std::string_view text, std::chrono::milliseconds limit) {
    std::string seen;
    auto deadline = std::chrono::steady_clock::now() + limit;
    // An empty `text` never counts as found, which is how read_to_end reads until the peer closes
    // or the deadline passes.
    while (!peer_closed_ && (text.empty() || seen.find(text) == std::string::npos)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || wait_for_socket(socket_.handle(), SocketWait::Readable, left) <= 0) break;
        char buffer[65536];
        ssize_t got = receive(socket_.handle(), buffer, sizeof buffer);
        // A receive of zero is the peer's orderly close. An error is treated the same way.
        if (got <= 0) {
            peer_closed_ = true;
            break;
        }
        seen.append(buffer, static_cast<size_t>(got));
    }
    return seen;
}

std::string RawClient::read_to_end(std::chrono::milliseconds limit) { return read_until("", limit); }

bool RawClient::closed_within(std::chrono::milliseconds limit) {
    read_to_end(limit);
    return peer_closed_;
}

}  // namespace orindel::test
