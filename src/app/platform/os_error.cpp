/*
 * Builds the text shown for a failed system call: the errno number, strerror's wording and the
 * quoted path.
 */
#include "app/platform/os_error.h"

#include <cstring>

namespace orindel {

std::string describe_os_error(int error_number, std::string_view path) {
    std::string text = "[Errno " + std::to_string(error_number) + "] ";
    text += std::strerror(error_number);
    text += ": '";
    text += path;
    text += "'";
    return text;
}

}  // namespace orindel
