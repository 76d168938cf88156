#pragma once
// The one table of media types by file-name extension, shared by the UI
// folder and the file answers of the workspace.
#include <optional>
#include <string>
#include <string_view>

namespace orindel {

// The standard media type of the name's extension (letter case ignored), with
// "; charset=utf-8" on text types; nothing when the extension is not in the
// table or the name has none.
std::optional<std::string> media_type_for(std::string_view file_name);

}  // namespace orindel
