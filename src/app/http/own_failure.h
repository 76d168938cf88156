#pragma once
// The one catch-all for a handler's own failures, the only way an endpoint
// turns a failure of its work into an answer.
//
// Contract: the work runs; an HttpError it raises passes unchanged (the frame
// answers it). Any other failure is written to the error log as one ERROR
// entry, "{log_prefix}{the failure's text}" (the text through one_line(), so
// it cannot forge log lines), followed by a line break and the
// failure's trace when `report.trace_at` names the handler, and the request is
// answered 500 with "{message}", followed by the failure's text when
// `report.text` says so, or with the failure's text in the added member
// "reason" beside it. A failure that carries no text counts as "".
//
// Path checks (verify_target_path) and other answers the user is meant to
// see are thrown as HttpError before or inside the work.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "app/http/http_error.h"

namespace orindel {

enum class FailureText {
    LogOnly,      // the answer is the fixed message alone
    AlsoAnswered,  // the answer is the fixed message followed by the failure's text
    AddedReason    // the answer is the fixed message, with the failure's text as "reason"
};

struct FailureDetail {
    FailureDetail(FailureText text = FailureText::LogOnly, std::string_view trace_at = {})
        : text(text), trace_at(trace_at) {}

    FailureText text;
    std::string_view trace_at;  // the handler's name; empty: no trace in the log
};

// Logs `failure` as the contract says and throws the HttpError 500.
[[noreturn]] void answer_own_failure(std::string_view log_prefix, std::string_view message,
                                     std::exception_ptr failure, const FailureDetail& report);

// Returns what the work returns.
template <typename Work>
decltype(auto) run_or_answer_500(std::string_view log_prefix, std::string_view message, Work&& work,
                                 FailureDetail report = {}) {
    try {
        return std::forward<Work>(work)();
    } catch (const HttpError&) {
        throw;
    } catch (...) {
        answer_own_failure(log_prefix, message, std::current_exception(), report);
    }
}

}  // namespace orindel
