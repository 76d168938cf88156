#pragma once
// The path of this process's own executable.
#include <string>

namespace orindel {

// Absolute and in UTF-8; empty when the system does not tell.
std::string running_executable_path();

}  // namespace orindel
