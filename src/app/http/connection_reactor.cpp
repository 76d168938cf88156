/*
 * Runs the one-thread loop that accepts loopback connections, reads request heads and gathered
 * bodies without blocking, and hands each connection to `ready` once its head or body is whole.
 * Watched connections live in waiting_, keyed by socket; workers queue kept-alive ones in
 * returned_ under its mutex and wake the poller so the loop collects them. Deadlines are swept
 * once a tick, and accepting pauses for a tick when the process has no descriptor left. bind must
 * succeed before run does anything.
 */
#include "app/http/connection_reactor.h"

#include <algorithm>

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t READ_CHUNK = 16 * 1024;
// How often deadlines are checked, and how long accepting pauses when the
// process has no file descriptor left.
constexpr int TICK_MS = 100;

}  // namespace

ConnectionReactor::ConnectionReactor(ReactorLimits limits) : limits_(limits) {}

ConnectionReactor::~ConnectionReactor() {
    waiting_.clear();
    returned_.clear();
}

int ConnectionReactor::bind(int port) {
    Socket socket = listen_on_loopback(port);
    // local_port gives the port actually bound, which is the only way to learn it when port is 0.
    int bound = socket.is_open() ? local_port(socket.handle()) : -1;
    if (bound < 0) return -1;
    listen_ = std::move(socket);
    poller_.add(listen_.handle());
    return bound;
}

void ConnectionReactor::stop() {
    stopping_ = true;
    poller_.wake();
}

void ConnectionReactor::give_back(std::unique_ptr<Connection> connection) {
    // Once stopping, nothing would collect a queued connection after run ends, so it is not
    // queued.
    if (stopping_) return;  // closed by its destructor
    {
        std::lock_guard lock(returned_mutex_);
        returned_.push_back(std::move(connection));
    }
    // The wake makes the poller's wait return with events.woken, so run takes the connection at
    // once instead of after a tick.
    poller_.wake();
}

bool ConnectionReactor::run(const Ready& ready, const LateBody& late_body) {
    if (!listen_.is_open() || !poller_.is_open()) return false;
    Poller::Ready events;
    auto next_sweep = Clock::now();
    while (!stopping_) {
        if (!poller_.wait(std::chrono::milliseconds(TICK_MS), events)) return false;
        // stopping_ is checked between events, so stop() from another thread ends the loop without
        // handling the rest of the batch.
        for (size_t i = 0; i < events.sockets.size() && !stopping_; ++i) {
            SocketHandle socket = events.sockets[i];
            if (socket == listen_.handle())
                accept_all();
            else
                read_more(socket, ready);
        }
        // Returned connections are only looked at when the poller was woken, which give_back
        // always does after queueing.
        if (events.woken && !stopping_) take_returned(ready);
        auto now = Clock::now();
        // Deadlines are swept at most once per tick, not after every batch of events.
        if (now >= next_sweep) {
            drop_expired(late_body);
            next_sweep = now + std::chrono::milliseconds(TICK_MS);
        }
        // Accepting resumes one tick after it paused; if still no descriptor is free, accept_all
        // pauses it again.
        if (accept_paused_ && now >= accept_paused_until_) {
            poller_.resume(listen_.handle());
            accept_paused_ = false;
        }
    }
    waiting_.clear();
    std::lock_guard lock(returned_mutex_);
    returned_.clear();
    return true;
}

void ConnectionReactor::accept_all() {
    // The listening socket is drained in one go, as one readiness event may stand for several
    // waiting connections.
    for (;;) {
        Socket socket = accept_connection(listen_.handle());
        if (!socket.is_open()) {
            SocketFailure failure = last_socket_failure();
            // An interrupted accept, or a client gone before it was accepted, is skipped and
            // accepting goes on; any other failure ends this round.
            if (failure == SocketFailure::Interrupted || failure == SocketFailure::PeerGone) continue;
            if (failure == SocketFailure::NoResources) {
                // No descriptor for another connection: the waiting ones stay
                // in the listen queue until some have closed.
                poller_.pause(listen_.handle());
                accept_paused_ = true;
                accept_paused_until_ = Clock::now() + std::chrono::milliseconds(TICK_MS);
            }
            return;
        }
        set_no_delay(socket.handle());
        auto connection = std::make_unique<Connection>(std::move(socket));
        watch(std::move(connection));
    }
}

void ConnectionReactor::watch(std::unique_ptr<Connection> connection) {
    // Each watch starts a fresh deadline, so for a returned connection head_time counts from its
    // return. A body being gathered adds one second per body_bytes_per_second it declares, rounded
    // down: with the defaults a 5 MiB body gets 5 s + 5 s = 10 s.
    connection->deadline = Clock::now() + limits_.head_time;
    if (connection->gathering_body())
        connection->deadline += std::chrono::seconds(connection->body_length / limits_.body_bytes_per_second);
    SocketHandle socket = connection->handle();
    if (!poller_.add(socket)) return;  // closed
    waiting_[socket] = std::move(connection);
}

void ConnectionReactor::read_more(SocketHandle socket, const Ready& ready) {
    auto found = waiting_.find(socket);
    if (found == waiting_.end()) return;
    Connection& connection = *found->second;
    Progress progress = connection.gathering_body() ? read_body(connection) : read_head(connection);
    if (progress == Progress::Partial) return;
    poller_.remove(socket);
    std::unique_ptr<Connection> taken = std::move(found->second);
    waiting_.erase(found);
    if (progress == Progress::Whole) ready(std::move(taken));
    // Closed: the peer has gone, and the connection closes with `taken`.
}

ConnectionReactor::Progress ConnectionReactor::read_head(Connection& connection) {
    // Dropping used bytes first keeps a kept-alive connection's input from growing with each
    // request.
    connection.compact();
    for (;;) {
        size_t had = connection.input.size();
        // input is grown by one chunk and the socket reads straight into it; the resize below cuts
        // it back to what arrived.
        connection.input.resize(had + READ_CHUNK);
        ssize_t got = receive(connection.handle(), connection.input.data() + had, READ_CHUNK);
        connection.input.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0 || (got < 0 && !is_transient(last_socket_failure()))) return Progress::Closed;
        if (connection.has_whole_head()) return Progress::Whole;
        // A head past head_bytes is still handed over, with input_closed set, so a worker refuses
        // it from the bytes at hand.
        if (connection.input.size() >= limits_.head_bytes) {
            connection.input_closed = true;
            return Progress::Whole;
        }
        // Reading goes on while bytes keep coming; a transient failure with no bytes means the
        // socket has nothing more for now.
        if (got < 0) return Progress::Partial;  // nothing more for now
    }
}

ConnectionReactor::Progress ConnectionReactor::read_body(Connection& connection) {
    // A few reads a turn, so that one fast large body does not keep the
    // other connections waiting; the rest is read on the next turns.
    constexpr size_t BODY_READ = 256 * 1024;
    for (int turn = 0; turn < 8; ++turn) {
        size_t had = connection.body.size();
        // want never passes what the body still lacks, so no byte of a following request is read
        // into the body.
        size_t want = std::min(BODY_READ, connection.body_length - had);
        connection.body.resize(had + want);
        ssize_t got = receive(connection.handle(), connection.body.data() + had, want);
        connection.body.resize(had + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0 || (got < 0 && !is_transient(last_socket_failure()))) return Progress::Closed;
        if (connection.body_gathered()) return Progress::Whole;
        if (got < 0) return Progress::Partial;
    }
    return Progress::Partial;
}

void ConnectionReactor::take_returned(const Ready& ready) {
    std::vector<std::unique_ptr<Connection>> returned;
    {
        std::lock_guard lock(returned_mutex_);
        // Swapping holds the lock only for an instant; ready and watch then run without it, so
        // workers calling give_back are not held up.
        returned.swap(returned_);
    }
    for (auto& connection : returned) {
        // A connection returned with a whole pipelined head already in input is handed on at once,
        // since those bytes have left the socket and nothing new may arrive to wake the poller.
        if (!connection->gathering_body() && connection->has_whole_head()) {
            ready(std::move(connection));
            continue;
        }
        watch(std::move(connection));
    }
}

void ConnectionReactor::drop_expired(const LateBody& late_body) {
    auto now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        // The socket leaves the poller before the entry is erased, as erasing closes it.
        if (it->second->deadline <= now) {
            poller_.remove(it->first);
            // Only a connection still gathering a body gets an answer; one still waiting for its
            // head closes with none.
            if (it->second->gathering_body()) answer_late_body(*it->second, late_body);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
}

// The answer is small and the socket's send buffer empty, so one send
// without waiting takes it. What the client still sends is read and dropped
// first: closing on unread bytes would reset the connection and could
// destroy the answer before the client reads it.
void ConnectionReactor::answer_late_body(Connection& connection, const LateBody& late_body) {
    if (!late_body) return;
    std::string answer = late_body(connection);
    [[maybe_unused]] ssize_t sent = send_some(connection.handle(), answer);
    shutdown_sending(connection.handle());
    char dropped[READ_CHUNK];
    // Reading stops at the first call that returns no bytes, including when nothing more has
    // arrived yet, so only what is already there is dropped.
    while (receive(connection.handle(), dropped, sizeof dropped) > 0) {
    }
}

}  // namespace orindel
