#pragma once
// The text of a failed system call on a path, as the program shows it to the
// user and writes it to the log: "[Errno 2] No such file or directory: '/x'".
#include <stdexcept>
#include <string>
#include <string_view>

namespace orindel {

std::string describe_os_error(int error_number, std::string_view path);

// A failed system call on a path, carrying describe_os_error() as its text.
class OsError : public std::runtime_error {
public:
    OsError(int error_number, std::string_view path)
        : std::runtime_error(describe_os_error(error_number, path)), error_number_(error_number) {}
    int error_number() const { return error_number_; }

private:
    int error_number_;
};

}  // namespace orindel
