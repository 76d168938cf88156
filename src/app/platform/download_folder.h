#pragma once
// The desktop's own folder for downloads, where exports are written: on
// Windows the known folder Downloads (which the user may have moved); on
// other systems the XDG user folder XDG_DOWNLOAD_DIR, which desktops name in
// the user's language (such as ~/ダウンロード); otherwise "Downloads" under the
// home folder.
#include <optional>
#include <string>
#include <string_view>

namespace orindel {

// The folder that the XDG_DOWNLOAD_DIR line of a user-dirs.dirs text names,
// with a leading "$HOME" (or "${HOME}") replaced by `home`. The value may be
// in double quotes (a backslash keeps the next character as it is); lines
// starting with "#" are comments; the last line that names a folder counts.
// A value that is neither under "$HOME" nor absolute is ignored, as the file's
// own rules say. Nothing when no line names a folder.
std::optional<std::string> download_dir_from_user_dirs(std::string_view text, std::string_view home);

// The user's download folder, created (with the folders above it) when it is
// missing. POSIX: $XDG_CONFIG_HOME/user-dirs.dirs (when that variable holds
// an absolute path) or ~/.config/user-dirs.dirs, read, never run; Windows:
// the known folder. Falls back to "Downloads" under the home folder. Throws
// std::runtime_error (or std::system_error) when no folder can be had.
std::string user_download_folder();

}  // namespace orindel
