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

namespace orindel {

namespace {

// `wide` (UTF-16, ended by a zero) as UTF-8; "" when it cannot be converted.
std::string utf8_of(const wchar_t* wide) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    if (::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr) != size) return {};
    text.resize(static_cast<std::size_t>(size) - 1);  // the converted zero
    return text;
}

// The known folder's path, asked to be created; "" when the shell has none.
std::string known_download_folder() {
    PWSTR wide = nullptr;
    HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &wide);
    std::string folder = SUCCEEDED(result) && wide ? utf8_of(wide) : std::string();
    ::CoTaskMemFree(wide);  // owed whether the call succeeded or not
    return folder;
}

}  // namespace

std::string user_download_folder() {
    std::string folder = known_download_folder();
    if (folder.empty()) folder = (std::filesystem::path(user_home_folder()) / "Downloads").string();
    files::create_folders(folder);
    return folder;
}

}  // namespace orindel
