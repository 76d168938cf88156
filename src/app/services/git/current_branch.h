#pragma once
// The branch a folder's work tree has checked out, for the status bar.
#include <optional>
#include <string>

namespace orindel {

// The checked-out branch of the repository that holds `folder` ("main"), or,
// on a detached HEAD, the abbreviated commit followed by " (detached)".
// Nothing outside a repository. Throws ProcessStartError when git cannot be
// started.
std::optional<std::string> current_branch(const std::string& folder);

}  // namespace orindel
