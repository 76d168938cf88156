/*
 * Keeps a connection's received bytes usable across requests. compact drops the used bytes,
 * has_whole_head finds the end of a head without searching again what it already searched, and
 * wait_for_body moves a partly arrived body aside. await_next_head lets a worker wait for a
 * pipelined request, and close_after_refusal drains the socket before closing. read_pos and
 * scanned are both offsets into input and move together whenever bytes are dropped.
 */
#include "app/http/connection.h"

#include <algorithm>
#include <chrono>

#include "app/platform/heap_memory.h"

namespace orindel {

void Connection::compact() {
    if (read_pos == 0) return;
    input.erase(0, read_pos);
    // scanned moves back by the same amount; e.g. read_pos 100 and scanned 130 become 0 and 30.
    scanned = scanned > read_pos ? scanned - read_pos : 0;
    read_pos = 0;
}

void Connection::wait_for_body(size_t request_start, size_t length) {
    // Only bytes up to `length` are taken: any beyond them belong to the next request and stay in
    // input.
    size_t at_hand = std::min(length, input.size() - read_pos);
    body.reserve(length);
    prefer_huge_pages(body.data(), body.capacity());
    body.assign(input, read_pos, at_hand);
    input.erase(read_pos, at_hand);
    body_length = length;
    // read_pos goes back to the head's start so the worker reads the same head again once the body
    // is whole.
    read_pos = request_start;
    scanned = request_start;
}

bool Connection::has_whole_head() {
    if (scanned < read_pos) scanned = read_pos;
    // A head ends with an empty line; "\n\r\n" also finds it after a line
    // that ended in a bare line feed.
    size_t from = std::max(read_pos, scanned >= 2 ? scanned - 2 : 0);
    // The search starts two bytes before where the last one stopped, so an end split across reads,
    // such as "\n\r" then "\n", is still found.
    size_t end = input.find("\n\r\n", from);
    if (end != std::string::npos) return true;
    // Nothing found: all of input counts as searched, and the next call resumes from here.
    scanned = input.size();
    return false;
}

bool Connection::await_next_head(std::chrono::microseconds patience, size_t max_bytes) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + patience;
    compact();
    char chunk[16 * 1024];
    while (!has_whole_head()) {
        if (input.size() >= max_bytes) return false;
        // A read never lets input pass max_bytes, so the check above ends the loop once the limit
        // is reached without a whole head.
        ssize_t got = receive(handle(), chunk, std::min(sizeof chunk, max_bytes - input.size()));
        if (got > 0) {
            input.append(chunk, static_cast<size_t>(got));
            continue;
        }
        // Zero means the peer closed; any failure that is not transient ends the wait as well.
        if (got == 0 || !is_transient(last_socket_failure())) return false;
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        if (wait_for_socket(handle(), SocketWait::Readable, left) == 0) return false;
    }
    return true;
}

void Connection::close_after_refusal() {
    using Clock = std::chrono::steady_clock;
    constexpr auto LINGER = std::chrono::milliseconds(500);
    constexpr size_t MAX_DROPPED = 4 * 1024 * 1024;
    // Sending is shut first so the client sees the answer end while reading stays open; draining
    // stops after 500 ms or 4 MiB, whichever comes first.
    shutdown_sending(handle());
    auto until = Clock::now() + LINGER;
    size_t dropped = 0;
    char buffer[16 * 1024];
    while (dropped < MAX_DROPPED) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || wait_for_socket(handle(), SocketWait::Readable, std::chrono::milliseconds(left)) <= 0) break;
        ssize_t got = receive(handle(), buffer, sizeof buffer);
        if (got == 0 || (got < 0 && !is_transient(last_socket_failure()))) break;
        if (got > 0) dropped += static_cast<size_t>(got);
    }
    socket.close();
}

}  // namespace orindel
