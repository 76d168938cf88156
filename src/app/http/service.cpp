#include "app/http/service.h"

#include <algorithm>
#include <charconv>

#include "app/http/access_token.h"
#include "app/http/connection_stream.h"
#include "app/http/failure_handlers.h"
#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/query_text.h"
#include "app/http/request_framing.h"
#include "app/http/request_guard.h"
#include "app/http/serving_socket.h"
#include "app/platform/error_log.h"
#include "app/platform/files.h"
#include "app/platform/heap_memory.h"
#include "app/records/validation.h"

namespace orindel {

namespace {

// A worker holds a connection only while it answers a request (idle and
// half-sent connections wait in the reactor), but a streamed answer holds
// one for minutes and heavy work waits its turn on one, so the pool is sized
// far above the number of cores.
constexpr size_t WORKER_THREADS = 128;
constexpr time_t KEEP_ALIVE_SECONDS = 5;
constexpr size_t MAX_BODY_BYTES = size_t{512} * 1024 * 1024;
constexpr size_t MAX_HEAD_BYTES = 64 * 1024;
// How long a worker keeps a kept-alive connection after an answer, waiting
// for the next request. Pages and clients that reuse a connection usually
// send it at once; catching it here spares the hand-over to the reactor and
// back. With dozens of busy clients the next request often comes a few
// milliseconds late, and each one that misses the wait pays two thread
// switches more (64 clients on two cores: 10 ms gave a lower median and
// tail than 2 ms). Anything slower is waited for by the reactor, costing no
// worker.
constexpr std::chrono::microseconds NEXT_REQUEST_PATIENCE{10000};
// A body that arrives whole by its deadline is read by the reactor (see
// ConnectionReactor); the deadline grows by a second for every megabyte.
constexpr size_t MIN_BODY_BYTES_PER_SECOND = 1024 * 1024;
// A chunked body is read by the worker itself, which it holds meanwhile:
// the whole body must arrive within this time.
constexpr std::chrono::seconds CHUNKED_BODY_TIME{30};

const char* reason_phrase(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

std::vector<std::string_view> header_values(const httplib::Request& req, const char* name) {
    std::vector<std::string_view> values;
    auto [first, last] = req.headers.equal_range(name);
    for (auto it = first; it != last; ++it) values.emplace_back(it->second);
    return values;
}

// Fields of the request head being answered on this worker that were sent
// empty (httplib drops them while parsing); set before each request.
thread_local std::vector<std::string_view> empty_guard_fields;

// The connection whose request this worker is answering, seen by the
// handlers that httplib calls with the request alone.
struct Exchange {
    Connection* connection = nullptr;
    ConnectionStream* stream = nullptr;
    size_t request_start = 0;  // where the request's head begins in the connection's input
    bool waits_for_body = false;
};
thread_local Exchange* exchange = nullptr;

void set_header(httplib::Request& req, const char* name, const std::string& value) {
    req.headers.erase(name);
    req.headers.emplace(name, value);
}

// The answer to a request whose body did not arrive by its deadline; the
// connection closes after it.
std::string late_body_answer(const Connection& connection) {
    httplib::Request req;
    req.method = connection.body_method;
    req.path = connection.body_path;
    httplib::Response res;
    http_exception_handler(req, res, 408, reason_phrase(408));
    return "HTTP/1.1 408 Request Timeout\r\nContent-Type: " + res.get_header_value("Content-Type") +
           "\r\nContent-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n" + res.body;
}

const char* const GUARD_FIELDS[] = {"Host", "Origin", "Sec-Fetch-Site"};

// The body is read after this handler, appended piece by piece: room for the
// length it declares saves copying a growing buffer again and again (bodies
// of the fix merge run to hundreds of megabytes). Room that is never written
// costs no memory, so a length the client does not send costs nothing.
void reserve_body(httplib::Request& req) {
    const std::string declared = req.get_header_value("Content-Length");
    std::size_t length = 0;
    auto [end, error] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    if (error == std::errc() && end == declared.data() + declared.size() && length <= MAX_BODY_BYTES) {
        req.body.reserve(length);
        prefer_huge_pages(req.body.data(), req.body.capacity());
    }
}

bool is_static_path(const std::string& path) {
    return path == "/static" || path.starts_with("/static/");
}

}  // namespace

Service::Service()
    : access_token_(make_access_token()),
      reactor_(ReactorLimits{std::chrono::seconds(KEEP_ALIVE_SECONDS), MAX_HEAD_BYTES, MIN_BODY_BYTES_PER_SECOND}) {
    return_large_blocks_at_once();
    server_.set_keep_alive_timeout(KEEP_ALIVE_SECONDS);
    // Only advertised: a connection serves requests until it idles out.
    server_.set_keep_alive_max_count(1000);
    server_.set_payload_max_length(MAX_BODY_BYTES);
    server_.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return before_routing(req, res); });
    // httplib sends "100 Continue" before routing; a request that will be
    // refused gets its refusal instead, and never sends its body.
    server_.set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        return admit(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
    });
    Handler all = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server_.Get(".*", all);
    server_.Post(".*", all);
    server_.Put(".*", all);
    server_.Patch(".*", all);
    server_.Delete(".*", all);
    server_.Options(".*", all);
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
            return answer_frame_error(req, res);
        }));
    server_.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
            global_exception_handler(req, res, failure, "service frame");
        });
}

Service::~Service() {
    stop();
    // Workers give connections back to the reactor, so they end first.
    if (workers_) workers_->shutdown();
}

void Service::mount_static(const std::string& folder) {
    if (!files::is_folder(folder))
        throw StartupFailure("the UI folder " + folder + " does not exist");
    static_ = StaticFolder(folder);
}

int Service::bind(int port) {
    int bound = reactor_.bind(port);
    if (bound > 0) port_ = bound;
    return bound > 0 ? bound : -1;
}

bool Service::listen() {
    if (!workers_) workers_ = std::make_unique<httplib::ThreadPool>(WORKER_THREADS);
    server_.set_serving_socket(reactor_.listen_socket());
    return reactor_.run(
        [this](std::unique_ptr<Connection> connection) {
            // The pool takes copyable tasks; the task owns the connection.
            Connection* handed = connection.release();
            workers_->enqueue([this, handed] { serve(std::unique_ptr<Connection>(handed)); });
        },
        late_body_answer);
}

void Service::stop() {
    server_.clear_serving_socket();
    reactor_.stop();
}

// Answers the requests whose heads are at hand, then gives a connection that
// stays open back to the reactor.
void Service::serve(std::unique_ptr<Connection> connection) {
    ConnectionStream stream(*connection, StreamTimeouts{});
    ServingSocketScope serving(connection->handle());
    for (;;) {
        empty_guard_fields.clear();
        for (const char* field : GUARD_FIELDS)
            if (head_has_empty_field(connection->unread(), field)) empty_guard_fields.emplace_back(field);
        bool client_closes = false;
        // A body the reactor gathered was not read through the stream.
        size_t gathered = connection->body_gathered() ? connection->body_length : 0;
        Exchange current{connection.get(), &stream, connection->read_pos};
        exchange = &current;
        bool answered = server_.serve_one(stream, client_closes);
        exchange = nullptr;
        stream.clear_read_deadline();
        bool sent = stream.end_answer();
        if (current.waits_for_body) {
            if (!sent) return;
            break;  // to the reactor, which gathers the body
        }
        connection->continue_sent = false;
        // The request's own buffers are gone by now.
        if (stream.take_bytes_moved() + gathered >= LARGE_REQUEST_BYTES) release_free_memory();
        if (sent && (stream.closes_connection() || connection->input_closed)) {
            connection->close_after_refusal();
            return;
        }
        if (!sent || !answered || client_closes) return;  // closed with the connection
        if (!connection->has_whole_head() && !connection->await_next_head(NEXT_REQUEST_PATIENCE, MAX_HEAD_BYTES))
            break;
    }
    connection->compact();
    reactor_.give_back(std::move(connection));
}

httplib::Server::HandlerResponse Service::before_routing(const httplib::Request& req, httplib::Response& res) {
    if (admit(req, res) == httplib::Server::HandlerResponse::Handled) return httplib::Server::HandlerResponse::Handled;
    return take_body(req, res);
}

httplib::Server::HandlerResponse Service::admit(const httplib::Request& req, httplib::Response& res) {
    if (body_framing(req.headers).kind == BodyFraming::Kind::Invalid) {
        res.set_header("Connection", "close");
        http_exception_handler(req, res, 400, reason_phrase(400));
        return httplib::Server::HandlerResponse::Handled;
    }
    QueryParameters query = parse_query(query_of_target(req.target));
    const_cast<httplib::Request&>(req).params = httplib::Params(query.begin(), query.end());
    return guard(req, res);
}

// A body that is not at hand whole is gathered by the reactor: the request is
// put aside (its answer dropped) and read again once the body is there.
httplib::Server::HandlerResponse Service::take_body(const httplib::Request& req, httplib::Response& res) {
    auto& request = const_cast<httplib::Request&>(req);
    // httplib reads a body for these methods only.
    bool has_body = req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE";
    BodyFraming framing = body_framing(req.headers);
    if (!has_body || !exchange || framing.kind == BodyFraming::Kind::None)
        return httplib::Server::HandlerResponse::Unhandled;
    if (framing.kind == BodyFraming::Kind::Chunked) {
        exchange->stream->set_read_deadline(std::chrono::steady_clock::now() + CHUNKED_BODY_TIME);
        return httplib::Server::HandlerResponse::Unhandled;
    }
    if (framing.length > MAX_BODY_BYTES) {
        res.set_header("Connection", "close");
        http_exception_handler(req, res, 413, reason_phrase(413));
        return httplib::Server::HandlerResponse::Handled;
    }
    Connection& connection = *exchange->connection;
    if (connection.body_gathered()) {
        // The gathered body becomes the request's own, and httplib reads none.
        request.body.swap(connection.body);
        std::string().swap(connection.body);
        connection.body_length = 0;
        set_header(request, "Content-Length", "0");
        return httplib::Server::HandlerResponse::Unhandled;
    }
    if (connection.unread().size() >= framing.length) {
        reserve_body(request);
        return httplib::Server::HandlerResponse::Unhandled;
    }
    connection.wait_for_body(exchange->request_start, framing.length);
    connection.body_method = req.method;
    connection.body_path = req.path;
    exchange->waits_for_body = true;
    exchange->stream->discard_answer();
    return httplib::Server::HandlerResponse::Handled;
}

httplib::Server::HandlerResponse Service::guard(const httplib::Request& req,
                                                httplib::Response& res) {
    // Answers leave uncompressed, whatever the client accepts. Over loopback
    // compressing saves nothing and costs much: httplib's brotli setting
    // takes seconds for a few megabytes, and its compressor would hold a
    // streamed answer's chunks back until the end.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    // The body of a refused request is never read, so the connection cannot
    // carry another request.
    auto refuse = [&](const std::string& detail) {
        res.set_header("Connection", "close");
        std::uint64_t dropped = 0;
        if (!refusals_logged_.admit(LogRate::Clock::now(), dropped)) {
            send_json(res, nlohmann::json{{"detail", detail}}, 403);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (dropped > 0) error_log().error("… " + std::to_string(dropped) + " more refused");
        http_exception_handler(req, res, 403, detail);
        return httplib::Server::HandlerResponse::Handled;
    };
    GuardInput input{header_values(req, "Host"), header_values(req, "Origin"),
                     header_values(req, "Sec-Fetch-Site"), port_.load()};
    for (std::string_view field : empty_guard_fields) {
        if (field == "Host") input.host.emplace_back();
        if (field == "Origin") input.origin.emplace_back();
        if (field == "Sec-Fetch-Site") input.sec_fetch_site.emplace_back();
    }
    if (std::optional<std::string> refusal = guard_refusal(input)) return refuse(*refusal);

    std::vector<std::pair<std::string_view, std::string_view>> query(req.params.begin(), req.params.end());
    if (token_lets_in({req.method, req.path, query, header_values(req, "Authorization")}, access_token_))
        return httplib::Server::HandlerResponse::Unhandled;
    return refuse(TOKEN_REFUSAL);
}

void Service::dispatch(const httplib::Request& req, httplib::Response& res) {
    std::string handler_name = "the UI folder";
    try {
        if (is_static_path(req.path)) {
            if (req.method != "GET" && req.method != "HEAD") throw HttpError(405, "Method Not Allowed");
            std::string_view rest = std::string_view(req.path).substr(std::string_view("/static").size());
            if (!rest.empty()) rest.remove_prefix(1);
            static_.serve(rest, req, res);
            return;
        }
        const Route& route = router_.find(req.method, req.path);
        handler_name = route.name;
        route.handler(req, res);
    } catch (const ValidationError& invalid) {
        send_json(res, invalid.to_json(), 422);
    } catch (...) {
        global_exception_handler(req, res, std::current_exception(), handler_name);
    }
}

// Errors that httplib answers itself (a request it cannot parse, a body too
// large, a method it does not route) get the same envelope and log line.
httplib::Server::HandlerResponse Service::answer_frame_error(const httplib::Request& req,
                                                             httplib::Response& res) {
    if (!res.body.empty() || res.is_chunked_content_provider_) return httplib::Server::HandlerResponse::Unhandled;
    // httplib refuses a POST, PUT or PATCH that declares no length before it
    // is routed; such a request has an empty body, and is answered as one.
    bool body_without_length = (req.method == "POST" || req.method == "PUT" || req.method == "PATCH") &&
                               !req.has_header("Content-Length") &&
                               !req.has_header("Transfer-Encoding");
    if (res.status == 400 && body_without_length && !req.path.empty()) {
        res.status = 200;
        res.headers.clear();
        res.set_header("Connection", "close");
        dispatch(req, res);
        return httplib::Server::HandlerResponse::Handled;
    }
    if (res.status == 400 && (req.method == "CONNECT" || req.method == "TRACE")) {
        try {
            router_.find(req.method, req.path);
        } catch (const HttpError& error) {
            http_exception_handler(req, res, error.status(), error.detail());
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    // A chunked body that did not arrive by its deadline: httplib saw only a
    // failed read.
    int status = exchange && exchange->stream->timed_out() ? 408 : res.status;
    http_exception_handler(req, res, status, reason_phrase(status));
    return httplib::Server::HandlerResponse::Handled;
}

}  // namespace orindel
