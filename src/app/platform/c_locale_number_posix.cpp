/*
 * Reads a double with strtod_l under a "C" locale, so the process's own locale never changes the
 * decimal point.
 */
#include "app/platform/c_locale_number.h"

#include <locale.h>

#include <cstdlib>

namespace orindel {

double parse_double_in_c_locale(const std::string& text) {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return ::strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace orindel
