#pragma once
// Bringing a compose project up or down in a new terminal window that stays
// open, so the user sees the command's output there. Pure: the window itself
// is the launchers' "command in a new terminal window" (terminal_commands.h).
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"
#include "app/services/launch/launch_command.h"

namespace orindel {

// "docker compose up -d" for exactly "up" (letter case counts), otherwise
// "docker compose down", as words.
std::vector<std::string> compose_words(std::string_view action);

// The terminal window that runs the compose command of `action` in `folder`.
LaunchCommand compose_action_command(SystemName system, const std::string& folder, std::string_view action);

}  // namespace orindel
