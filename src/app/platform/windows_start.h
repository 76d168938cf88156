#pragma once
// How a ProcessSpec is handed to CreateProcessW on Windows: which file is
// started and with which command line. Plain code, so that both builds test
// it; process_windows.cpp only makes the calls.
#include <string>
#include <string_view>

#include "app/platform/process.h"

namespace orindel {

// The extensions Windows tries when PATHEXT is not set.
inline constexpr std::string_view DEFAULT_PATHEXT = ".COM;.EXE;.BAT;.CMD";

struct WindowsStart {
    std::string application;   // lpApplicationName: a path, never looked up again
    std::string command_line;  // lpCommandLine: what the program reads its arguments from
};

// Whether `path` names a batch file, which only cmd.exe can run.
bool is_batch_file(std::string_view path);

// `program` (argv[0] holding a separator) as CreateProcessW must be given it:
// a relative path is taken from `working_dir` when that is absolute, because
// CreateProcessW would take it from the service's own folder.
std::string program_path_in(std::string_view working_dir, std::string_view program);

// The start of `spec`, whose argv[0] was found at `program`:
//  - spec.windows_command_line, when set, exactly as written;
//  - a batch file: `command_processor` (cmd.exe's full path) with
//    "/d /v:off /s /c" and, in one more pair of quotes that /s removes, the
//    batch file and the arguments quoted for cmd.exe (cmd_command_line), so
//    no argument can end the command or name a variable; Windows would
//    otherwise hand the C runtime's quoting to cmd.exe unchanged;
//  - anything else: argv joined by the C runtime's rules (crt_command_line).
// Throws ProcessStartError (EINVAL) for a NUL character, which ends a command
// line, and for a double quote or line break given to a batch file.
WindowsStart windows_start_for(const ProcessSpec& spec, const std::string& program,
                               const std::string& command_processor);

}  // namespace orindel
