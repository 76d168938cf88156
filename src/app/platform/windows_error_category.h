#pragma once
// The category of GetLastError() codes (Windows builds only): the message is
// the system's text in UTF-8, and the common codes are equivalent to the
// generic errc values, in this one table.
#include <system_error>

namespace orindel {

const std::error_category& windows_error_category();

inline std::error_code windows_error(unsigned long code) {
    return {static_cast<int>(code), windows_error_category()};
}

}  // namespace orindel
