#pragma once
// A handler's own work, run inside the catch-all that every endpoint puts
// round it: a failure is written to the error log as one ERROR line (the
// handler's prefix and the failure's own text) and answered 500 with the
// handler's fixed message. An HttpError raised by the work passes unchanged.
#include <string>
#include <string_view>
#include <utility>

#include "app/http/error_log.h"
#include "app/http/http_error.h"

namespace orindel {

enum class FailureText {
    LogOnly,      // the answer is the fixed message alone
    AlsoAnswered  // the answer is the fixed message followed by the failure's text
};

// Returns what the work returns.
template <typename Work>
decltype(auto) run_or_answer_500(std::string_view log_prefix, std::string_view message, Work&& work,
                                 FailureText text = FailureText::LogOnly) {
    try {
        return std::forward<Work>(work)();
    } catch (const HttpError&) {
        throw;
    } catch (const std::exception& failure) {
        error_log().error(std::string(log_prefix) + one_line(failure.what()));
        throw HttpError(500, std::string(message) + (text == FailureText::AlsoAnswered ? failure.what() : ""));
    } catch (...) {
        error_log().error(std::string(log_prefix));
        throw HttpError(500, std::string(message));
    }
}

}  // namespace orindel
