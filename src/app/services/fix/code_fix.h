#pragma once
// The fix merge: an AI rewrite of a text merged back into the text it was
// made from. Lines are compared after white space is normalised; where lines
// match, the original's own text stays. Where they differ, the AI's lines
// win, except that a stretch whose AI lines hold an omission note ("中略",
// "...", "omitted", "省略") is restored from the original, and in the modes
// "safe" and "auto" the comment and blank lines that the AI dropped come back
// (which lines are comments depends on the extension of `filepath`).
//
// The result is a pure function of the inputs, fixed to the character: the
// lines are split at every line break of text::split_lines and joined with LF,
// without a final line break.
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"

namespace orindel {

std::string process_code_fix(std::string_view original_code, std::string_view ai_code,
                             std::string_view fix_mode, std::string_view filepath,
                             SystemName system = current_system());

// The lines of process_code_fix()'s result, before they are joined with LF:
// views into the two texts, which must outlive them.
std::vector<std::string_view> fix_code_lines(std::string_view original_code, std::string_view ai_code,
                                             std::string_view fix_mode, std::string_view filepath,
                                             SystemName system = current_system());

// The line trimmed, with every inner run of white space made one space.
std::string normalize_line(std::string_view line);

// Whether the line holds one of the omission markers, case-sensitively.
bool holds_omission_marker(std::string_view line);

}  // namespace orindel
