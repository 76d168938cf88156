// The download folder on POSIX systems: the XDG user folder when the user's
// user-dirs.dirs names one, otherwise ~/Downloads.
#include <filesystem>

#include "app/platform/download_folder.h"
#include "app/platform/environment.h"
#include "app/platform/files.h"
#include "app/platform/home_folder.h"

namespace orindel {

namespace {

// $XDG_CONFIG_HOME when it holds an absolute path (a relative one is
// ignored, as the XDG rules say), else ~/.config.
std::string config_folder(const std::string& home) {
    std::optional<std::string> configured = environment_variable("XDG_CONFIG_HOME");
    if (configured && configured->starts_with('/')) return *configured;
    return (std::filesystem::path(home) / ".config").string();
}

}  // namespace

std::string user_download_folder() {
    const std::string home = user_home_folder();
    std::optional<std::string> named;
    try {
        std::string user_dirs = files::read_file_bytes((std::filesystem::path(config_folder(home)) / "user-dirs.dirs").string());
        named = download_dir_from_user_dirs(user_dirs, home);
    } catch (const std::exception&) {
        // No user-dirs.dirs, or one that cannot be read: the usual folder.
    }
    std::string folder = named.value_or((std::filesystem::path(home) / "Downloads").string());
    files::create_folders(folder);
    return folder;
}

}  // namespace orindel
