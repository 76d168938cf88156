#pragma once
// What a launcher starts, as a value: computed by the pure per-system
// builders (terminal_commands.h, opener_commands.h, script_commands.h) from
// the system's name and the request's inputs, and started by start_launch(),
// the one place that hands it to the process layer.
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/platform/process.h"

namespace orindel {

struct LaunchCommand {
    enum class Kind {
        StartProgram,   // argv[0] started with the rest as its arguments
        DefaultAction,  // Windows: argv[0] opened with the shell's default action
    };
    Kind kind = Kind::StartProgram;
    // The program and its arguments. For cmd.exe these are the words as they
    // are meant (before quoting); command_line is what is started.
    std::vector<std::string> argv{};
    // Windows, cmd.exe only: the exact command line, quoted for cmd.exe.
    std::string command_line{};
    // Empty: the service's own working folder.
    std::string working_dir{};
    bool hide_console_window = false;

    bool operator==(const LaunchCommand&) const = default;
};

// The process layer's form of a StartProgram command.
ProcessSpec process_spec_for(const LaunchCommand& command);

// Starts the command without waiting for it. Throws ProcessStartError when
// the start fails.
void start_launch(const LaunchCommand& command);

// How long a program that a launcher starts for the user is watched: one that
// cannot do its work (no display, a broken install) ends within it.
inline constexpr std::chrono::milliseconds EARLY_EXIT_WATCH{300};

// start_launch(), and then, for a started program, EARLY_EXIT_WATCH of
// watching: one that ends within it with a failure throws ProgramEndedAtOnce
// (a ProcessStartError) with the first line of its error output.
void start_launch_watched(const LaunchCommand& command);

// For test failure messages.
std::ostream& operator<<(std::ostream& out, const LaunchCommand& command);

}  // namespace orindel
