#include "app/http/connection.h"

#include <poll.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "app/platform/heap_memory.h"

namespace orindel {

void Connection::compact() {
    if (read_pos == 0) return;
    input.erase(0, read_pos);
    scanned = scanned > read_pos ? scanned - read_pos : 0;
    read_pos = 0;
}

void Connection::wait_for_body(size_t request_start, size_t length) {
    size_t at_hand = std::min(length, input.size() - read_pos);
    body.reserve(length);
    prefer_huge_pages(body.data(), body.capacity());
    body.assign(input, read_pos, at_hand);
    input.erase(read_pos, at_hand);
    body_length = length;
    read_pos = request_start;
    scanned = request_start;
}

bool Connection::has_whole_head() {
    if (scanned < read_pos) scanned = read_pos;
    // A head ends with an empty line; "\n\r\n" also finds it after a line
    // that ended in a bare line feed.
    size_t from = std::max(read_pos, scanned >= 2 ? scanned - 2 : 0);
    size_t end = input.find("\n\r\n", from);
    if (end != std::string::npos) return true;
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
        ssize_t got = ::recv(fd(), chunk, std::min(sizeof chunk, max_bytes - input.size()), MSG_DONTWAIT);
        if (got > 0) {
            input.append(chunk, static_cast<size_t>(got));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        pollfd pfd{fd(), POLLIN, 0};
        if (::ppoll(&pfd, 1, &wait, nullptr) == 0) return false;
    }
    return true;
}

void Connection::close_after_refusal() {
    using Clock = std::chrono::steady_clock;
    constexpr auto LINGER = std::chrono::milliseconds(500);
    constexpr size_t MAX_DROPPED = 4 * 1024 * 1024;
    ::shutdown(fd(), SHUT_WR);
    auto until = Clock::now() + LINGER;
    size_t dropped = 0;
    char buffer[16 * 1024];
    while (dropped < MAX_DROPPED) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd pfd{fd(), POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        ssize_t got = ::recv(fd(), buffer, sizeof buffer, 0);
        if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR))) break;
        if (got > 0) dropped += static_cast<size_t>(got);
    }
    socket.close();
}

}  // namespace orindel
