/*
 * Runs a loopback httplib server, plain or TLS, on its own thread. Its single catch-all POST route
 * records each request under mutex_, then plays the scripted answer, which every POST shares
 * through a shared_ptr. Pauses wait on changed_, so the destructor cuts them short by setting
 * stopping_. A failed write sets client_gone_ and wakes client_went_away.
 */
#include "support/event_stream_server.h"

#include <nlohmann/json.hpp>

namespace orindel::test {

using nlohmann::json;

std::string gemini_event(const std::string& text) {
    // The nested initializer lists make one-element arrays, giving
    // candidates[0].content.parts[0].text.
    json event = {{"candidates", {{{"content", {{"parts", {{{"text", text}}}}, {"role", "model"}}}}}}};
    return "data: " + event.dump() + "\r\n\r\n";
}

std::string openai_event(const std::string& text) {
    json event = {{"id", "chatcmpl-1"}, {"choices", {{{"index", 0}, {"delta", {{"content", text}}}}}}};
    return "data: " + event.dump() + "\n\n";
}

EventStreamServer::EventStreamServer(ScriptedAnswer answer) {
    server_ = std::make_unique<httplib::Server>();
    start(std::move(answer));
}

EventStreamServer::EventStreamServer(ScriptedAnswer answer, const TlsFiles& tls) {
    server_ = std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.private_key.c_str());
    tls_ = true;
    start(std::move(answer));
}

void EventStreamServer::start(ScriptedAnswer answer) {
    auto script = std::make_shared<ScriptedAnswer>(std::move(answer));
    server_->Post(".*", [this, script](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex_);
            // Recorded before any pause, so requests() shows the request even while its answer is
            // still held back.
            requests_.push_back({req.method, req.target, req.headers, req.body});
        }
        pause(script->pause_before_head);
        res.status = script->status;
        for (const auto& [name, value] : script->headers) res.set_header(name, value);
        res.set_chunked_content_provider(script->content_type, [this, script](size_t, httplib::DataSink& sink) {
            for (const Piece& piece : script->pieces) {
                pause(piece.pause);
                // A departed client shows as an unwritable sink or a failed write. Returning false
                // ends the answer at this piece.
                if (!sink.is_writable() || !sink.write(piece.bytes.data(), piece.bytes.size())) {
                    std::lock_guard lock(mutex_);
                    client_gone_ = true;
                    changed_.notify_all();
                    return false;
                }
                // Counted only after a successful write, so pieces_sent tells how far the answer
                // got before the client left.
                ++pieces_sent_;
            }
            sink.done();
            return true;
        });
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Bound before the thread starts: connections wait in the queue.
}

EventStreamServer::~EventStreamServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock before stop(), so a handler waiting in pause returns at once and the
        // join does not wait out scripted pauses.
        stopping_ = true;
        changed_.notify_all();
    }
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void EventStreamServer::pause(std::chrono::milliseconds length) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, length, [this] { return stopping_; });
}

std::string EventStreamServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<SeenRequest> EventStreamServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool EventStreamServer::client_went_away(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return client_gone_; });
}

}  // namespace orindel::test
