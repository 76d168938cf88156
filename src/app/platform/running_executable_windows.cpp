/*
 * Asks GetModuleFileNameW for the path, doubling the buffer until the answer fits, then converts
 * the path to UTF-8.
 */
#include "app/platform/running_executable.h"

#include <windows.h>

#include "app/platform/utf16.h"

namespace orindel {

std::string running_executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the path was cut off, so only a shorter length
        // is a whole path.
        if (length < path.size()) {
            path.resize(length);
            return text::utf8_from_wide(path);
        }
        path.resize(path.size() * 2);  // cut off: ask again with more room
    }
}

}  // namespace orindel
