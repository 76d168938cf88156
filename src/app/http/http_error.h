#pragma once
// The one way a handler reports an answer other than success: throw an
// HttpError with the status and the detail text the user sees. The service
// frame turns it into the error envelope and the "API Error" log line.
#include <stdexcept>
#include <string>

namespace orindel {

class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string detail)
        : std::runtime_error(detail), status_(status), detail_(std::move(detail)) {}

    int status() const { return status_; }
    const std::string& detail() const { return detail_; }

private:
    int status_;
    std::string detail_;
};

}  // namespace orindel
