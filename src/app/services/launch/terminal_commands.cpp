#include "app/services/launch/terminal_commands.h"

#include "app/platform/shell_quote.h"

namespace orindel {

namespace {

// Terminal's "do script" runs the command in a new window; "activate" brings
// Terminal to the front.
std::string terminal_script(const std::string& shell_command) {
    return "tell application \"Terminal\"\n"
           "    do script " + applescript_string_literal(shell_command) + "\n"
           "    activate\n"
           "end tell";
}

}  // namespace

std::string sh_command_in_folder(const std::string& folder, const std::vector<std::string>& words) {
    return "cd " + quote_for_sh(folder) + " && " + sh_command_line(words);
}

LaunchCommand new_terminal_in_folder(SystemName system, const std::string& folder) {
    switch (system) {
        case SystemName::Windows:
            return {.argv = {"cmd.exe", "/c", "start", "cmd"},
                    .command_line = "cmd.exe /c start cmd",
                    .working_dir = folder};
        case SystemName::Darwin:
            return {.argv = {"open", "-a", "Terminal", folder}};
        case SystemName::Other:
            break;
    }
    return {.argv = {"x-terminal-emulator"}, .working_dir = folder};
}

LaunchCommand terminal_with_command(SystemName system, const std::string& folder,
                                    const std::vector<std::string>& words) {
    switch (system) {
        case SystemName::Windows: {
            std::vector<std::string> argv = {"cmd.exe", "/c", "start", "cmd", "/k"};
            argv.insert(argv.end(), words.begin(), words.end());
            return {.argv = std::move(argv),
                    .command_line = "cmd.exe /c start cmd /k " + cmd_start_k_command(words),
                    .working_dir = folder};
        }
        case SystemName::Darwin:
            return {.argv = {"osascript", "-e", terminal_script(sh_command_in_folder(folder, words))}};
        case SystemName::Other:
            break;
    }
    // The terminal takes the text after -e as one command line; "exec bash"
    // keeps the window open whatever the command did.
    std::string script = sh_command_in_folder(folder, words) + "; exec bash";
    return {.argv = {"x-terminal-emulator", "-e", "bash -c " + quote_for_sh(script)}};
}

}  // namespace orindel
