#pragma once
// How Docker Desktop is started on each system, as a pure function of the
// system, the environment and what exists on disk, so every branch can be
// tested on any machine. Only the spawn itself happens elsewhere.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"
#include "app/services/launch/launch_command.h"

namespace orindel {

using VariableLookup = std::function<std::optional<std::string>(const std::string& name)>;
using ExistsTest = std::function<bool(const std::string& path)>;

// Where Docker Desktop may be installed on Windows, in the order tried.
inline constexpr std::string_view DOCKER_DESKTOP_LOCATIONS[] = {
    R"(%ProgramFiles%\Docker\Docker\Docker Desktop.exe)",
    R"(%ProgramW6432%\Docker\Docker\Docker Desktop.exe)",
    R"(%LOCALAPPDATA%\Programs\Docker\Docker\Docker Desktop.exe)",
};

struct DesktopStart {
    LaunchCommand command;
    std::string message;  // the answer's message once started
};

// Every %NAME% replaced by the variable's value; a reference to a variable
// that is not set stays as written.
std::string expand_percent_variables(std::string_view text, const VariableLookup& variable);

// What to start, or nothing where the system has no automatic start.
//  Windows: the first location that exists, started directly, or else
//           cmd.exe's start command with "Docker Desktop" as the program (the
//           empty text before it is the window title, so that the name is
//           not taken as one);
//  macOS:   open -a Docker.
std::optional<DesktopStart> docker_desktop_start(SystemName system, const VariableLookup& variable,
                                                 const ExistsTest& exists);

}  // namespace orindel
