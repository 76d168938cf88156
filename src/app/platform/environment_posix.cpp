/*
 * Reads the variable with getenv and copies its value; a variable that is set but empty gives an
 * empty string.
 */
#include "app/platform/environment.h"

#include <cstdlib>

namespace orindel {

std::optional<std::string> environment_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace orindel
