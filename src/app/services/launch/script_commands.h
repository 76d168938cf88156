#pragma once
// Running a script in a new terminal window with the interpreter its
// extension calls for:
//
// | extension      | Windows      | elsewhere          |
// |----------------|--------------|--------------------|
// | .py            | python NAME  | python3 NAME       |
// | .bat, .cmd     | NAME         | ./NAME             |
// | .sh            | bash NAME    | bash NAME          |
// | .js            | node NAME    | node NAME          |
//
// NAME is the file name alone: the command runs in the script's folder. A
// name that begins with "-" is written ".\NAME" or "./NAME", so that an
// interpreter cannot take it for one of its options. Pure functions: nothing
// is started here.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"
#include "app/services/launch/launch_command.h"

namespace orindel {

// An extension that is not in the table; the message is the text users see.
class UnsupportedScriptError : public std::runtime_error {
public:
    UnsupportedScriptError() : std::runtime_error("非対応の拡張子です。") {}
};

// The part of `file_name` from its last dot on, in full Unicode lower case;
// dots at the very start of the name do not count (".py" has none). Empty
// when there is no extension.
std::string script_extension(std::string_view file_name);

// The program and arguments of the table for the script `file_name`. Throws
// UnsupportedScriptError.
std::vector<std::string> script_words(SystemName system, const std::string& file_name);

// The terminal window that runs the script `file_name` in `folder` and stays
// open (terminal_with_command). Throws UnsupportedScriptError, and on Windows
// CmdQuotingError for a name that cmd.exe cannot carry.
LaunchCommand run_script_command(SystemName system, const std::string& folder, const std::string& file_name);

}  // namespace orindel
