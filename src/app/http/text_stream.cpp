#include "app/http/text_stream.h"

#include <memory>

#include "app/http/failure_handlers.h"

namespace orindel {

void send_text_stream(const httplib::Request& req, httplib::Response& res,
                      const std::string& content_type, TextProducer producer,
                      std::string handler_name) {
    auto shared_producer = std::make_shared<TextProducer>(std::move(producer));
    res.status = 200;
    res.set_chunked_content_provider(
        content_type,
        [shared_producer, method = req.method, path = req.path,
         name = std::move(handler_name)](size_t, httplib::DataSink& sink) {
            bool page_gone = false;
            TextSink write_chunk = [&](std::string_view chunk) {
                if (page_gone) return false;
                if (chunk.empty()) return true;
                page_gone = !sink.write(chunk.data(), chunk.size());
                return !page_gone;
            };
            try {
                (*shared_producer)(write_chunk);
            } catch (...) {
                log_unexpected_failure(method, path, std::current_exception(), name);
            }
            if (page_gone) return false;
            sink.done();
            return true;
        });
}

}  // namespace orindel
