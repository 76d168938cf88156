#pragma once
// The git side of a folder listing: whether the path lies in a work tree, and
// the change marks of the listed folder's entries.
#include <string>

#include "app/services/git/change_marks.h"

namespace orindel {

struct GitProbe {
    bool is_git = false;
    ChangeMarks marks;
};

// Asks git about `path` (resolved). For a file only the work-tree test is
// run, in the file's folder; for a folder also the top folder and the status.
// Never fails: when git cannot be asked (not installed, anything unexpected)
// the answer is what had been learned by then.
GitProbe probe_git(const std::string& path, bool is_folder);

}  // namespace orindel
