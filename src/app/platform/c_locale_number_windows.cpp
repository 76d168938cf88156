/*
 * Reads a double with _strtod_l under a "C" locale that is created once, on the first call.
 */
#include "app/platform/c_locale_number.h"

#include <locale.h>

#include <cstdlib>

namespace orindel {

double parse_double_in_c_locale(const std::string& text) {
    static const _locale_t c_locale = ::_create_locale(LC_ALL, "C");
    return ::_strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace orindel
