/*
 * Builds, per system, the LaunchCommand values that open a path with the associated program, in VS
 * Code or in the paint tool, starting nothing.
 */
#include "app/services/launch/opener_commands.h"

#include "app/platform/shell_quote.h"

namespace orindel {

LaunchCommand open_with_associated_program(SystemName system, const std::string& target) {
    switch (system) {
        case SystemName::Windows:
            return {.kind = LaunchCommand::Kind::DefaultAction, .argv = {target}};
        case SystemName::Darwin:
            return {.argv = {"open", target}};
        // Other breaks out of the switch to the xdg-open return after it, which any value outside
        // the named cases also reaches.
        case SystemName::Other:
            break;
    }
    return {.argv = {"xdg-open", target}};
}

LaunchCommand open_in_vscode_command(SystemName system, const std::string& path) {
    if (system == SystemName::Windows)
        return {.argv = {"cmd.exe", "/c", "code", path},
                .command_line = "cmd.exe /c code " + cmd_argument(path),
                .hide_console_window = true};
    return {.argv = shell_argv(system, "code " + quote_for_sh(path))};
}

LaunchCommand open_paint_command(const std::string& tool_path, const std::string& file) {
    return {.argv = {tool_path, file}};
}

}  // namespace orindel
