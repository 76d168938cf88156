/*
 * Converts between std::filesystem::path and UTF-8 std::string through u8string, and builds
 * joining paths and taking a path's parent folder or last name on that.
 */
#include "app/platform/path_text.h"

namespace orindel {

std::string path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    // The char8_t units are copied unchanged into char; no re-encoding happens.
    return std::string(text.begin(), text.end());
}

std::filesystem::path path_from_text(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string join_path(std::string_view folder, std::string_view name) {
    return path_text(path_from_text(folder) / path_from_text(name));
}

std::string parent_folder_text(std::string_view path) {
    std::filesystem::path parent = path_from_text(path).parent_path();
    return parent.empty() ? "." : path_text(parent);
}

std::string last_name_text(std::string_view path) { return path_text(path_from_text(path).filename()); }

}  // namespace orindel
