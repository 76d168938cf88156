/*
 * A thin layer over path_resolution. Each entry point first rejects text holding a NUL byte, then
 * delegates. get_safe_path and get_entry_path take relative paths under the state's BASE_DIR.
 */
#include "app/paths.h"

#include <stdexcept>

#include "app/platform/path_resolution.h"

namespace orindel {

void reject_unrepresentable(std::string_view path) {
    // System calls take C strings, which end at the first NUL, so such text would reach the system
    // as a shorter, different path.
    if (path.find('\0') != std::string_view::npos)
        throw std::invalid_argument("embedded null byte");
}

std::string resolve_existing_links(std::string_view absolute_path) {
    reject_unrepresentable(absolute_path);
    return path_resolution::resolve_existing_links(absolute_path);
}

std::string resolve_under(std::string_view base_dir, std::string_view path) {
    // Only the request's path is checked here; base_dir is passed on as given.
    reject_unrepresentable(path);
    return path_resolution::resolve_under(base_dir, path);
}

std::string get_safe_path(const ProgramState& state, std::string_view path) {
    return resolve_under(state.BASE_DIR, path);
}

std::string get_entry_path(const ProgramState& state, std::string_view path) {
    reject_unrepresentable(path);
    return path_resolution::entry_path(state.BASE_DIR, path);
}

bool has_dot_component(std::string_view path) { return path_resolution::has_dot_component(path); }

bool is_same_or_inside(std::string_view path, std::string_view folder) {
    return path_resolution::is_same_or_inside(path, folder);
}

std::string to_forward_slashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

}  // namespace orindel
