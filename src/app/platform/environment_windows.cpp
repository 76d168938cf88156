/*
 * Reads the variable with GetEnvironmentVariableW into a buffer that grows until the value fits,
 * then converts it to UTF-8.
 */
#include "app/platform/environment.h"

#include <windows.h>

#include "app/platform/utf16.h"

namespace orindel {

std::optional<std::string> environment_variable(std::string_view name) {
    const std::wstring wide_name = text::wide_from_utf8(name);
    std::wstring value(256, L'\0');
    while (true) {
        // Cleared first because a return of 0 means either unset or empty, and only the last error
        // tells them apart.
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();  // set, but empty
        }
        if (length < value.size()) {
            value.resize(length);
            return text::utf8_from_wide(value);
        }
        value.resize(length);  // the size asked for, with its terminator
    }
}

}  // namespace orindel
