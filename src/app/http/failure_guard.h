#pragma once
// The catch-all round a handler's work: an HttpError raised inside passes
// through unchanged; any other failure writes one ERROR line,
// "{log_prefix}{failure's own text}", and becomes the HttpError(500, detail)
// that the handler names.
#include <exception>
#include <string>
#include <utility>

#include "app/http/error_log.h"
#include "app/http/http_error.h"

namespace orindel {

template <typename Work>
decltype(auto) answer_failures_with(int status, const std::string& detail, const std::string& log_prefix,
                                    Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const HttpError&) {
        throw;
    } catch (const std::exception& failure) {
        error_log().error(log_prefix + failure.what());
    } catch (...) {
        error_log().error(log_prefix);
    }
    throw HttpError(status, detail);
}

}  // namespace orindel
