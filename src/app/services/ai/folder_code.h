#pragma once
// The code text that a review prompt carries: one unit per file, the header
// "/* === File: {name} === */", LF, the file's whole text and two LF.
#include <string>
#include <string_view>

namespace orindel {

std::string code_unit(std::string_view file_name, std::string_view text);

// The units of the source files directly in `target_dir` (sub-folders are not
// entered), in the order the directory listing gives them. A file is a source
// file when its lower-cased name ends with one of SEARCH_EXTENSIONS; a file
// that cannot be read as UTF-8 is left out silently. Empty when nothing
// exists at `target_dir`; a folder that cannot be listed throws
// std::filesystem::filesystem_error.
std::string get_folder_code_summary(const std::string& target_dir);

}  // namespace orindel
