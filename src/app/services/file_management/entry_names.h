#pragma once
// The names that file management gives to new entries, as pure functions of
// text: the new path of a rename or create, and the free name of a copy.
#include <string>
#include <string_view>

#include "app/platform/system_name.h"

namespace orindel {

// `folder` joined with `name` by the system's path joining, then made
// absolute and normalised: "." components dropped, each ".." removing the
// component before it, separators in the system's own form. Links are not
// resolved. A name with separators lands in a sub-folder, an absolute name
// stands for itself (on Windows a name that starts with a separator keeps the
// folder's drive), and an empty name yields the folder.
std::string form_new_path(SystemName system, std::string_view folder, std::string_view name);

struct NameParts {
    std::string stem;
    std::string extension;  // from the last ".", or empty
};

// The extension is the text from the last "." to the end, provided some
// character other than "." stands before that dot: archive.tar.gz has .gz,
// notes. has ".", .env and Makefile have none.
NameParts split_extension(std::string_view file_name);

// The name of the n-th copy: "{stem}({n}){extension}", e.g. report(1).txt.
std::string numbered_name(std::string_view file_name, int n);

}  // namespace orindel
