#include "app/services/launch/vscode.h"

#include "app/services/launch/opener_commands.h"

namespace orindel {

void open_in_vscode(const std::string& path) { start_launch(open_in_vscode_command(current_system(), path)); }

}  // namespace orindel
