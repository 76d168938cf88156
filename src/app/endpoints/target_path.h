#pragma once
// The path check most endpoints start with: the path a request names,
// resolved under the state's BASE_DIR (get_safe_path, paths.h), which must
// exist and may have to be a file or a folder. Its failures are the answers
// the user sees, so they are thrown as HttpError: 404 when nothing is there,
// then 400 for the wrong kind.
#include <string>
#include <string_view>

#include "app/program_state.h"

namespace orindel {

struct PathCheck {
    bool must_be_file = false;
    bool must_be_dir = false;
};

std::string verify_target_path(const ProgramState& state, std::string_view path, PathCheck check = {});

}  // namespace orindel
