/*
 * Logs a handler's own failure as one entry and throws the HttpError 500 whose text FailureDetail
 * chooses.
 */
#include "app/http/own_failure.h"

#include "app/platform/error_log.h"
#include "app/http/failure_handlers.h"

namespace orindel {

void answer_own_failure(std::string_view log_prefix, std::string_view message, std::exception_ptr failure,
                        const FailureDetail& report) {
    const std::string text = failure_message(failure);
    std::string entry = std::string(log_prefix) + one_line(text);
    if (!report.trace_at.empty()) entry += "\n" + failure_trace(failure, std::string(report.trace_at));
    error_log().error(entry);
    // The reason member carries the raw failure text; only the log copy passes through one_line().
    if (report.text == FailureText::AddedReason) throw HttpError(500, std::string(message), {{"reason", text}});
    throw HttpError(500, std::string(message) + (report.text == FailureText::AlsoAnswered ? text : ""));
}

}  // namespace orindel
