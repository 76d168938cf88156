#pragma once
// A std::filesystem::path as the program's UTF-8 text, and back. The path's
// own string() and its constructor from std::string use the ANSI code page
// on Windows, which cannot hold every name; these never lose a character.
#include <filesystem>
#include <string>
#include <string_view>

namespace orindel {

std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view utf8);

// `name` (a name or a relative path) inside `folder`, with the system's
// separator between them.
std::string join_path(std::string_view folder, std::string_view name);

// The folder that holds `path` ("." for a bare name), and the last name of
// `path`, with the system's separators ('/' and '\\' on Windows).
std::string parent_folder_text(std::string_view path);
std::string last_name_text(std::string_view path);

}  // namespace orindel
