#pragma once
// The export of a project folder as one Markdown text for NotebookLM.
//
// The text is a sequence of pieces joined with one LF between each piece and
// the next: the title, the folder line, the time line, then one piece per
// exported file in walk order (source_files/walk.h):
//   "## File: {relative path}\n```{fence tag}\n{content}\n```\n"
// Content is the file's text with invalid UTF-8 replaced and line ends
// turned into LF; nothing in it is escaped. Files above the size limit and
// files that cannot be read are left out.
#include <functional>
#include <string>
#include <string_view>

#include "app/platform/system_name.h"

namespace orindel {

inline constexpr long long EXPORT_FILE_SIZE_LIMIT = 512000;  // larger files are left out

// Receives the export text piece by piece, in order.
using NotebookSink = std::function<void(std::string_view)>;

// Writes the export text of `folder` (a resolved folder path), with LF line
// ends, to `out` as the walk goes, so that no more than one file is held in
// memory. `local_time` fills the time line: the caller (or a test) owns the
// clock. Folders named `tool_folder_name` (the program's own,
// ProgramState::tool_folder_name()) are not entered.
void write_notebook_text(const std::string& folder, std::string_view folder_name, std::string_view local_time,
                         const std::string& tool_folder_name, const NotebookSink& out);

// The last component of a folder path on `system`; empty for a root folder
// such as "/" or "C:\".
std::string last_path_component(SystemName system, std::string_view path);

// "NotebookLM_Source_{folder name}.md"
std::string notebook_file_name(std::string_view folder_name);

// The fence tag of a file: the text after the last "." of its name, as written.
std::string_view fence_tag(std::string_view file_name);

}  // namespace orindel
