/*
 * Turns a LaunchCommand into a start. DefaultAction commands open argv[0] with the shell's default
 * action, and every other kind becomes a ProcessSpec for start_process. The watched variant adds
 * the early-exit watch to that ProcessSpec only, and the stream operator prints a command on one
 * line.
 */
#include "app/services/launch/launch_command.h"

namespace orindel {

ProcessSpec process_spec_for(const LaunchCommand& command) {
    return {.argv = command.argv,
            .working_dir = command.working_dir,
            .windows_command_line = command.command_line,
            .hide_console_window = command.hide_console_window};
}

void start_launch(const LaunchCommand& command) {
    // argv.at(0) throws std::out_of_range for an empty argv rather than reading past it.
    if (command.kind == LaunchCommand::Kind::DefaultAction)
        open_with_default_action(command.argv.at(0));
    else
        start_process(process_spec_for(command));
}

void start_launch_watched(const LaunchCommand& command) {
    if (command.kind == LaunchCommand::Kind::DefaultAction) {
        // A default-action open yields no started process, so it returns without any watch.
        open_with_default_action(command.argv.at(0));
        return;
    }
    ProcessSpec spec = process_spec_for(command);
    spec.early_exit_watch = EARLY_EXIT_WATCH;
    start_process(spec);
}

std::ostream& operator<<(std::ostream& out, const LaunchCommand& command) {
    out << (command.kind == LaunchCommand::Kind::DefaultAction ? "default action" : "start") << " [";
    for (const std::string& word : command.argv) out << " <" << word << ">";
    out << " ] line <" << command.command_line << "> in <" << command.working_dir << ">";
    if (command.hide_console_window) out << " without console";
    return out;
}

}  // namespace orindel
