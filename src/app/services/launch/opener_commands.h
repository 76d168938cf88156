#pragma once
// Opening a path in a program of the user's desktop, per system. Pure
// functions: nothing is started here (start_launch does that).
#include <string>

#include "app/platform/system_name.h"
#include "app/services/launch/launch_command.h"

namespace orindel {

// A path or address opened with the program the system associates with it:
// the shell's default action on Windows, "open TARGET" on macOS,
// "xdg-open TARGET" elsewhere.
LaunchCommand open_with_associated_program(SystemName system, const std::string& target);

// VS Code's "code" command on `path`, through the system shell: on Windows
// "code" is a batch script, which only cmd.exe can run. The path is quoted for
// that shell so that it reaches "code" as its one argument. On Windows the
// shell starts without a console window. Throws CmdQuotingError on Windows
// for a path that cmd.exe cannot carry.
LaunchCommand open_in_vscode_command(SystemName system, const std::string& path);

// The paint tool started directly (no shell) with `file` as its one argument,
// the same on every system.
LaunchCommand open_paint_command(const std::string& tool_path, const std::string& file);

}  // namespace orindel
