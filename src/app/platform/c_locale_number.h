#pragma once
// Numbers read by the "C" locale's rules (a dot as the decimal point),
// whatever locale the process runs in.
#include <string>

namespace orindel {

// strtod() of `text` in the "C" locale: HUGE_VAL on overflow, as strtod().
double parse_double_in_c_locale(const std::string& text);

}  // namespace orindel
