// The download folder on Windows: the known folder Downloads, which follows
// the user when the folder has been moved or renamed, created when missing.
// Links with shell32 (SHGetKnownFolderPath), ole32 (CoTaskMemFree) and uuid
// (FOLDERID_Downloads).
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "app/platform/download_folder.h"
#include "app/platform/files.h"
#include "app/platform/home_folder.h"
#include "app/platform/path_text.h"
#include "app/platform/utf16.h"

namespace orindel {

namespace {

// The known folder's path, asked to be created; "" when the shell has none.
std::string known_download_folder() {
    PWSTR wide = nullptr;
    HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &wide);
    std::string folder = SUCCEEDED(result) && wide ? text::utf8_from_wide(wide) : std::string();
    ::CoTaskMemFree(wide);  // owed whether the call succeeded or not
    return folder;
}

}  // namespace

std::string user_download_folder() {
    std::string folder = known_download_folder();
    if (folder.empty()) folder = path_text(path_from_text(user_home_folder()) / "Downloads");
    files::create_folders(folder);
    return folder;
}

}  // namespace orindel
