#include "app/services/docker/compose_terminal.h"

#include "app/services/launch/terminal_commands.h"

namespace orindel {

std::vector<std::string> compose_words(std::string_view action) {
    if (action == "up") return {"docker", "compose", "up", "-d"};
    return {"docker", "compose", "down"};
}

LaunchCommand compose_action_command(SystemName system, const std::string& folder, std::string_view action) {
    return terminal_with_command(system, folder, compose_words(action));
}

}  // namespace orindel
