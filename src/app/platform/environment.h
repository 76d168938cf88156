#pragma once
// The process's environment variables, as UTF-8 on every system (on Windows
// the C runtime's getenv() would give them in the ANSI code page).
#include <optional>
#include <string>
#include <string_view>

namespace orindel {

// The value of `name`, or nothing when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace orindel
