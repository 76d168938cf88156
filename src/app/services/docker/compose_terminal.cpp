#include "app/services/docker/compose_terminal.h"

#include "app/services/launch/terminal_commands.h"

namespace orindel {

std::vector<std::string> compose_words(std::string_view action) {
    if (action == "up") return {"docker", "compose", "up", "-d"};
    return {"docker", "compose", "down"};
}

LaunchCommand compose_action_command(SystemName system, const std::string& folder, std::string_view action) {
    LaunchCommand command = terminal_with_command(system, folder, compose_words(action));
    if (system == SystemName::Windows) {
        // The second interpreter gets the compose command as one text in
        // double quotes; its words hold nothing cmd.exe would read.
        std::string compose;
        for (const std::string& word : compose_words(action)) compose += (compose.empty() ? "" : " ") + word;
        command.command_line = "cmd.exe /c start cmd /k \"" + compose + "\"";
    }
    return command;
}

}  // namespace orindel
