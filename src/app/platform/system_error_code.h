#pragma once
// The error of the last failed system call, as the std::error_code that the
// file layer throws in std::system_error. On POSIX it is errno in the generic
// category. On Windows it is GetLastError() in a category whose message is
// the system's own text (FormatMessageW) and whose conditions are the generic
// errc values, so that a caller tests `code() == std::errc::file_exists` the
// same way on both systems.
#include <system_error>

namespace orindel {

std::error_code last_system_error();

// The errno value closest to `code`, for the texts that show one
// ("[Errno 2] No such file or directory").
int error_number_of(const std::error_code& code);

}  // namespace orindel
