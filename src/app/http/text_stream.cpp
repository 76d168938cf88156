/*
 * Streams a producer's text to the page through httplib's chunked content provider.
 * send_text_stream sets status 200 and registers a provider that, on its single call, wraps
 * httplib's sink in a PageWriter and passes it to the producer as a TextSink of write, flush and
 * the serving socket. PageWriter either writes each chunk at once or gathers chunks into pieces of
 * at most GATHERED_PIECE bytes. Once a sink write fails it remembers that the page is gone and
 * refuses everything after. After the producer returns or throws, the rest is flushed and the
 * stream ended.
 */
#include "app/http/text_stream.h"

#include <memory>

#include "app/http/failure_handlers.h"
#include "app/http/serving_socket.h"

namespace orindel {

namespace {

// The page's end of one streamed answer: chunks go out through httplib's
// sink, at once or gathered until the producer flushes.
class PageWriter {
public:
    // Holds httplib's sink only for the one provider call it is built inside.
    PageWriter(httplib::DataSink& sink, ChunkWrites writes) : sink_(sink), writes_(writes) {}

    bool write(std::string_view chunk) {
        if (page_gone_) return false;
        if (chunk.empty()) return true;
        if (writes_ == ChunkWrites::EachAtOnce) return send(chunk);
        // Gathering keeps order. With 30 KB gathered and a 4 KB chunk, 34 KB would pass 32 KB, so
        // the 30 KB go first and the 4 KB are gathered. A 40 KB chunk goes out alone once anything
        // gathered has left.
        if (gathered_.size() + chunk.size() > GATHERED_PIECE && !flush()) return false;
        if (chunk.size() >= GATHERED_PIECE) return send(chunk);
        // The buffer never holds more than GATHERED_PIECE, since the step above flushes first.
        // Reserving that once spares reallocations while appending.
        if (gathered_.capacity() < GATHERED_PIECE) gathered_.reserve(GATHERED_PIECE);
        gathered_.append(chunk);
        return true;
    }

    bool flush() {
        if (page_gone_) return false;
        if (gathered_.empty()) return true;
        bool sent = send(gathered_);
        // Cleared even after a failed write. page_gone_ then makes every later call return false.
        gathered_.clear();
        return sent;
    }

    bool page_gone() const { return page_gone_; }

private:
    bool send(std::string_view bytes) {
        // Latches: once a write fails, page_gone_ is never reset, and the sink is not touched
        // again.
        page_gone_ = !sink_.write(bytes.data(), bytes.size());
        return !page_gone_;
    }

    httplib::DataSink& sink_;
    ChunkWrites writes_;
    std::string gathered_;
    bool page_gone_ = false;
};

}  // namespace

void send_text_stream(const httplib::Request& req, httplib::Response& res,
                      const std::string& content_type, TextProducer producer,
                      std::string handler_name, ChunkWrites writes) {
    // Copies of the provider lambda all share this one producer.
    auto shared_producer = std::make_shared<TextProducer>(std::move(producer));
    res.status = 200;
    // Method, path and handler name are captured by value, so the failure log needs no reference
    // to the request.
    res.set_chunked_content_provider(
        content_type,
        [shared_producer, writes, method = req.method, path = req.path,
         name = std::move(handler_name)](size_t, httplib::DataSink& sink) {
            // The whole stream is produced in this one call; the offset argument is ignored.
            PageWriter page(sink, writes);
            TextSink to_page([&](std::string_view chunk) { return page.write(chunk); },
                             [&] { return page.flush(); }, serving_socket());
            try {
                (*shared_producer)(to_page);
            } catch (...) {
                // After logging, control still flushes and calls done() below, so the page sees a
                // normal end of the stream.
                log_unexpected_failure(method, path, std::current_exception(), name);
            }
            // A gone page returns false without done(), so no closing chunk is sent.
            if (!page.flush()) return false;
            sink.done();
            return true;
        });
}

}  // namespace orindel
