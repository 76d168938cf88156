#pragma once
// A stand-in for an AI service: a loopback HTTP (or HTTPS) server that
// answers every POST with a scripted answer, sent piece by piece with pauses,
// and records what it was sent. It notices when the client goes away in the
// middle of the answer: the next piece cannot be written, and the answer
// stops there.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orindel::test {

struct Piece {
    std::chrono::milliseconds pause{0};  // waited before the bytes are sent
    std::string bytes;
};

struct ScriptedAnswer {
    int status = 200;
    std::string content_type = "text/event-stream";
    httplib::Headers headers;                       // extra headers, e.g. Location
    std::chrono::milliseconds pause_before_head{0};  // the head waits this long
    std::vector<Piece> pieces;                     // sent chunked, in order
};

// "data: {json}\n\n" for each text, as the services send their events.
std::string gemini_event(const std::string& text);
std::string openai_event(const std::string& text);

struct SeenRequest {
    std::string method;
    std::string target;  // path and query as sent
    httplib::Headers headers;
    std::string body;
};

struct TlsFiles {
    std::string certificate;  // PEM
    std::string private_key;  // PEM
};

class EventStreamServer {
public:
    explicit EventStreamServer(ScriptedAnswer answer);                    // http
    EventStreamServer(ScriptedAnswer answer, const TlsFiles& tls);        // https
    ~EventStreamServer();
    EventStreamServer(const EventStreamServer&) = delete;
    EventStreamServer& operator=(const EventStreamServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT"
    std::string base_url() const;

    std::vector<SeenRequest> requests() const;

    // How many pieces of answers have been written so far.
    int pieces_sent() const { return pieces_sent_; }

    // Whether a piece could not be written because the client had gone,
    // waiting up to `limit` for it.
    bool client_went_away(std::chrono::milliseconds limit);

private:
    void start(ScriptedAnswer answer);
    void pause(std::chrono::milliseconds length);  // cut short when the server stops

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    bool tls_ = false;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SeenRequest> requests_;
    bool client_gone_ = false;
    bool stopping_ = false;
    std::atomic<int> pieces_sent_ = 0;
};

}  // namespace orindel::test
