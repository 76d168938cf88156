#pragma once
// Terminal windows of the user's desktop, per system:
//
// | what                       | Windows                  | macOS                        | any other                 |
// |----------------------------|--------------------------|------------------------------|---------------------------|
// | new window in a folder     | cmd.exe /c start cmd     | open -a Terminal FOLDER      | x-terminal-emulator       |
// |                            |   (in the folder)        |                              |   (in the folder)         |
// | a command in a new window  | cmd.exe /c start cmd /k  | osascript -e SCRIPT, Terminal| x-terminal-emulator -e    |
// | that stays open            |   WORDS (in the folder)  |   doing "cd F && WORDS"      |   "bash -c 'cd F && WORDS; |
// |                            |                          |                              |   exec bash'"             |
//
// Pure functions: nothing is started here (start_launch does that).
#include <string>
#include <vector>

#include "app/platform/system_name.h"
#include "app/services/launch/launch_command.h"

namespace orindel {

// A new terminal window whose shell starts in `folder`.
LaunchCommand new_terminal_in_folder(SystemName system, const std::string& folder);

// A new terminal window that changes into `folder`, runs `words` (a program
// and its arguments, each reaching the program as it is) only if that
// succeeded, and stays open afterwards with an interactive shell.
//
// Only on Windows is `folder` the working folder of the start, so a folder
// that does not exist fails the start there; elsewhere the change of folder
// happens inside the new window and its failure is shown there. Throws
// CmdQuotingError on Windows for words that cmd.exe cannot carry.
LaunchCommand terminal_with_command(SystemName system, const std::string& folder,
                                    const std::vector<std::string>& words);

// The shell command "cd FOLDER && WORDS", quoted for the POSIX shell.
std::string sh_command_in_folder(const std::string& folder, const std::vector<std::string>& words);

}  // namespace orindel
