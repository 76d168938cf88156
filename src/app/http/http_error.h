#pragma once
// The one way a handler reports an answer other than success: throw an
// HttpError with the status and the detail text the user sees. The service
// frame turns it into the error envelope and the "API Error" log line.
//
// A few answers carry text members beside `detail` that the page shows under
// the message (such as git's own output for a refused commit): those are the
// added members, in the order given, each after `detail`.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orindel {

using AddedMembers = std::vector<std::pair<std::string, std::string>>;

class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string detail, AddedMembers added = {})
        : std::runtime_error(detail), status_(status), detail_(std::move(detail)), added_(std::move(added)) {}

    int status() const { return status_; }
    const std::string& detail() const { return detail_; }
    const AddedMembers& added() const { return added_; }

private:
    int status_;
    std::string detail_;
    AddedMembers added_;
};

}  // namespace orindel
