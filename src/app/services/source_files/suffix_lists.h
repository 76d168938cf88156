#pragma once
// Which files the text search and the export look at: a file qualifies when
// its lower-cased name ends with one of the suffixes, and folders whose name is
// exactly one of the skipped names (letter case included) are never entered.
// The program's own folder (tool_folder_name()) is skipped as well.
#include <array>
#include <string_view>

namespace orindel {

// The text search; the folder gathering of the review uses the same suffixes.
inline constexpr std::array<std::string_view, 22> SEARCH_EXTENSIONS = {
    ".php", ".js",  ".html", ".py", ".css", ".json", ".md", ".cs", ".java", ".jsp",  ".ts",
    ".tsx", ".jsx", ".vue",  ".bat", ".cmd", ".sh",  ".vb", ".gd", ".cpp",  ".h", ".verse"};
inline constexpr std::array<std::string_view, 4> SEARCH_SKIPPED_FOLDERS = {
    ".git", "__pycache__", "vendor", "node_modules"};

// The export for NotebookLM.
inline constexpr std::array<std::string_view, 14> EXPORT_EXTENSIONS = {
    ".php", ".js", ".html", ".py", ".css", ".json", ".md",
    ".cs",  ".java", ".ts", ".vue", ".sql", ".sh", ".bat"};
inline constexpr std::array<std::string_view, 5> EXPORT_SKIPPED_FOLDERS = {
    ".git", "__pycache__", "vendor", "node_modules", "lib"};

}  // namespace orindel
