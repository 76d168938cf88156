#pragma once
#include <string>

namespace orindel {

// Starts VS Code's "code" command on `path` through the system shell
// (open_in_vscode_command), watched as start_launch_watched() says. The shell
// would report a missing "code" only on its own output, so "code" is looked
// up on the search path first. Throws ProcessStartError when "code" is not
// there, when the shell cannot be started, or when it ends at once with a
// failure (ProgramEndedAtOnce).
void open_in_vscode(const std::string& path);

}  // namespace orindel
