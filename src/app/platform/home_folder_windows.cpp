/*
 * Reads the account's profile folder from the shell, converted to UTF-8.
 */
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "app/platform/home_folder.h"
#include "app/platform/utf16.h"

namespace orindel {

std::optional<std::string> account_home_folder() {
    PWSTR path = nullptr;
    std::optional<std::string> folder;
    if (SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path) == S_OK && path && *path)
        folder = text::utf8_from_wide(path);
    // Freed on every path, since the call's buffer is the caller's even when it fails; a null
    // pointer is ignored.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace orindel
