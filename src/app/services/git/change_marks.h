#pragma once
// Reads the output of `git status --porcelain` into the change marks of one
// listed folder: entry name -> one letter, "M" (modified), "U" (untracked),
// "A" (added) or "D" (deleted).
//
// git prints one line per changed path of the whole repository, relative to
// the top folder. A path is made absolute, kept only when it lies below the
// listed folder, and cut to the name of the entry directly in that folder,
// so a folder is marked when anything below it changed. Lines are read in
// order and a later line for the same entry replaces the letter of an earlier
// one (git prints untracked paths after changed ones, so "U" wins).
#include <map>
#include <string>
#include <string_view>

#include "app/platform/system_name.h"

namespace orindel {

using ChangeMarks = std::map<std::string, std::string>;

// The letter for a two-character status code.
std::string change_letter(std::string_view status_code);

// `top_folder_output` is the output of `rev-parse --show-toplevel`;
// `listed_folder` is the resolved path of the listed folder. On Windows the
// listed folder's names match the top folder's without regard to letter case.
ChangeMarks read_change_marks(SystemName system, std::string_view status_output, std::string_view top_folder_output,
                              std::string_view listed_folder);

}  // namespace orindel
