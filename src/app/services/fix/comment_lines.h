#pragma once
// Which lines of a file count as comment-or-empty lines for the fix merge:
// chosen by the file's extension, and judged on the line's trimmed text by
// prefix alone (no word boundary is needed after a prefix).
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"

namespace orindel {

// The lower-cased extension of the last component of `filepath`: from its
// last "." to the end, when some character other than "." stands before that
// dot; otherwise "". Components are separated by "/", and on Windows by "\"
// as well.
std::string file_extension(SystemName system, std::string_view filepath);

struct CommentStyle {
    std::vector<std::string_view> prefixes;  // compared exactly
    bool rem = false;                        // "rem" in any mix of letter case (batch files)
};

// The comment prefixes of an extension as file_extension gives it.
CommentStyle comment_style(std::string_view extension);

// Whether the trimmed line is empty or begins with one of the style's prefixes.
bool is_comment_or_empty(std::string_view line, const CommentStyle& style);

}  // namespace orindel
