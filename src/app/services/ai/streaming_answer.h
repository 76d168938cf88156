#pragma once
// What both HTTP clients of post_streaming_lines() (streaming_post.h) do with
// the answer, whichever system's client receives it: the status and the
// charset once the head is there, the body split into lines and handed on
// (or an error answer's body kept up to its limit), and the result the call
// returns, with the secret masked in every text.
#include <exception>
#include <string>
#include <string_view>

#include "app/platform/line_splitter.h"
#include "app/services/ai/streaming_post.h"

namespace orindel {

class StreamingAnswer {
public:
    StreamingAnswer(const StreamingPost& request, const TransferLimits& limits, const LineHandler& on_line)
        : request_(request), limits_(limits), on_line_(on_line) {}

    // The answer's head: its status and its content type (empty: none).
    void take_head(long status, std::string_view content_type);
    bool head_known() const { return head_known_; }

    // A piece of the body. False: stop the transfer now (the reader asked to
    // stop, an error body reached its limit, a line grew too long). A failure
    // of the line handler is kept, to be thrown by rethrow_handler_failure()
    // once the client has closed the transfer.
    bool take_body(std::string_view bytes);

    // The reader asked to stop (the line handler, or the reader's side).
    void stop() { stopped_ = true; }
    bool stopped() const { return stopped_; }

    void rethrow_handler_failure() const {
        if (handler_failure_) std::rethrow_exception(handler_failure_);
    }

    // The result once the client's transfer has ended. `client_failure` is
    // the client's description of how it failed, empty when it did not.
    TransferResult finish(const std::string& client_failure);

    TransferResult failed(std::string description) const;
    TransferResult read_timed_out() const;
    TransferResult write_timed_out() const;

private:
    bool take_error_body(std::string_view bytes);
    bool hand_on(std::string_view line);
    TransferResult error_status() const;

    const StreamingPost& request_;
    TransferLimits limits_;
    const LineHandler& on_line_;

    bool head_known_ = false;
    long status_ = 0;
    std::string charset_;
    bool utf8_ = true;
    std::string error_body_;
    bool error_body_cut_ = false;  // the error answer went on past MAX_ERROR_BODY_BYTES
    bool line_too_long_ = false;   // a line went on past MAX_EVENT_LINE_BYTES
    text::LineSplitter splitter_;
    bool stopped_ = false;
    std::exception_ptr handler_failure_;
};

}  // namespace orindel
