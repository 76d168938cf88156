/*
 * Starts VS Code on a path after checking that "code" is on the search path, raising
 * ProcessStartError with ENOENT when it is not.
 */
#include "app/services/launch/vscode.h"

#include <cerrno>

#include "app/platform/process.h"
#include "app/services/launch/opener_commands.h"

namespace orindel {

namespace {

constexpr const char* VSCODE_COMMAND = "code";

}  // namespace

void open_in_vscode(const std::string& path) {
    if (!program_on_search_path(VSCODE_COMMAND))
        throw ProcessStartError(std::string("cannot start '") + VSCODE_COMMAND + "': not found on PATH", ENOENT);
    start_launch_watched(open_in_vscode_command(current_system(), path));
}

}  // namespace orindel
