/*
 * Reads the /proc/self/exe link, and any error from read_symlink gives the empty path.
 */
#include "app/platform/running_executable.h"

#include <filesystem>
#include <system_error>

namespace orindel {

std::string running_executable_path() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

}  // namespace orindel
