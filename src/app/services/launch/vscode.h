#pragma once
#include <string>

namespace orindel {

// Starts VS Code's "code" command on `path` through the system shell
// (open_in_vscode_command) and does not wait for it. A missing "code" command
// is reported by the shell on its own output after this returns; only a shell
// that cannot be started throws (ProcessStartError).
void open_in_vscode(const std::string& path);

}  // namespace orindel
