#include "app/http/connection_stream.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orindel {

namespace {

constexpr size_t READ_CHUNK = 16 * 1024;

bool wait_for(int fd, short events, std::chrono::milliseconds limit) {
    pollfd pfd{fd, events, 0};
    for (;;) {
        int ready = ::poll(&pfd, 1, static_cast<int>(limit.count()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

void address_of(const sockaddr_storage& address, std::string& ip, int& port) {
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
}

// `ask` is getpeername or getsockname.
const Connection::Address& address_once(Connection::Address& known, int fd, int (*ask)(int, sockaddr*, socklen_t*)) {
    if (!known.known) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (ask(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_of(address, known.ip, known.port);
        known.known = true;
    }
    return known;
}

// A final answer's head: "HTTP/1.x NNN ..." with NNN of 200 or more.
int final_status_of(std::string_view bytes) {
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
    if (!connection_.unread().empty()) return true;
    if (connection_.input_closed) return false;
    return wait_for(connection_.fd(), POLLIN, read_wait());
}

std::chrono::milliseconds ConnectionStream::read_wait() const {
    if (!read_deadline_) return timeouts_.read;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*read_deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        timed_out_ = true;
        return std::chrono::milliseconds(0);
    }
    return std::min(left, timeouts_.read);
}

bool ConnectionStream::is_writable() const {
    return !failed_ && wait_for(connection_.fd(), POLLOUT, timeouts_.write);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (connection_.unread().empty()) {
        if (connection_.input_closed) return 0;
        connection_.input.clear();
        connection_.read_pos = 0;
        connection_.scanned = 0;
        // Large reads (a body) go straight to the caller; small ones (httplib
        // reads the head byte by byte) are served from the buffer.
        char* target = ptr;
        size_t room = size;
        if (size < READ_CHUNK) {
            connection_.input.resize(READ_CHUNK);
            target = connection_.input.data();
            room = READ_CHUNK;
        }
        ssize_t got;
        for (;;) {
            if (read_deadline_ && read_wait().count() == 0) {
                connection_.input.clear();
                return -1;
            }
            got = ::recv(connection_.fd(), target, room, 0);
            if (got >= 0) break;
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (wait_for(connection_.fd(), POLLIN, read_wait())) continue;
                read_wait();  // marks a deadline that has passed meanwhile
            }
            connection_.input.clear();
            return -1;
        }
        bytes_moved_ += static_cast<size_t>(got);
        if (target == ptr) return got;
        connection_.input.resize(static_cast<size_t>(got));
        if (got == 0) return 0;
    }
    std::string_view unread = connection_.unread();
    size_t n = std::min(size, unread.size());
    std::memcpy(ptr, unread.data(), n);
    connection_.read_pos += n;
    return static_cast<ssize_t>(n);
}

void ConnectionStream::note_answer_head(std::string_view head) {
    int status = final_status_of(head);
    if (request_may_be_unread(status)) closes_connection_ = true;
    size_t end = head.find("\r\n\r\n");
    std::string_view fields = head.substr(0, end == std::string_view::npos ? head.size() : end + 2);
    if (fields.find("\r\nConnection: close\r\n") != std::string_view::npos) closes_connection_ = true;
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (failed_) return -1;
    if (discarding_) return static_cast<ssize_t>(size);
    std::string_view bytes(ptr, size);
    if (bytes.starts_with("HTTP/1.1 100 ")) {
        if (connection_.continue_sent) return static_cast<ssize_t>(size);
        connection_.continue_sent = true;
    }
    if (held_.empty() && final_status_of(bytes) != 0) {
        note_answer_head(bytes);
        if (bytes.find("\r\nTransfer-Encoding: chunked\r\n") == std::string_view::npos) {
            held_.assign(bytes);
            return static_cast<ssize_t>(size);
        }
    }
    bool sent = send_all(held_, bytes);
    held_.clear();
    return sent ? static_cast<ssize_t>(size) : -1;
}

bool ConnectionStream::end_answer() {
    if (discarding_) {
        discarding_ = false;
        return !failed_;
    }
    if (!held_.empty()) {
        bool sent = send_all(held_, {});
        held_.clear();
        if (!sent) return false;
    }
    return !failed_;
}

bool ConnectionStream::send_all(std::string_view first, std::string_view second) {
    iovec parts[2] = {{const_cast<char*>(first.data()), first.size()},
                      {const_cast<char*>(second.data()), second.size()}};
    iovec* part = parts;
    int count = 2;
    while (count > 0 && part->iov_len == 0) ++part, --count;
    while (count > 0) {
        msghdr message{};
        message.msg_iov = part;
        message.msg_iovlen = static_cast<size_t>(count);
        ssize_t sent = ::sendmsg(connection_.fd(), &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(connection_.fd(), POLLOUT, timeouts_.write))
                continue;
            failed_ = true;
            return false;
        }
        size_t left = static_cast<size_t>(sent);
        bytes_moved_ += left;
        while (count > 0 && left >= part->iov_len) {
            left -= part->iov_len;
            ++part, --count;
        }
        if (count > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + left;
            part->iov_len -= left;
        }
        while (count > 0 && part->iov_len == 0) ++part, --count;
    }
    return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    const Connection::Address& remote = address_once(connection_.remote, connection_.fd(), ::getpeername);
    ip = remote.ip;
    port = remote.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    const Connection::Address& local = address_once(connection_.local, connection_.fd(), ::getsockname);
    ip = local.ip;
    port = local.port;
}

}  // namespace orindel
