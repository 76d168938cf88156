/*
 * errno is already a generic-category value, so its default condition gives the same number back.
 */
#include "app/platform/system_error_code.h"

#include <cerrno>

namespace orindel {

std::error_code last_system_error() { return {errno, std::generic_category()}; }

int error_number_of(const std::error_code& code) { return code.default_error_condition().value(); }

}  // namespace orindel
