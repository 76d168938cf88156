#pragma once
// The one way the program starts other programs.
//
// Two kinds of start:
//  - run():   start, drain both outputs while the program runs (so a large
//             output never stalls it), wait for its end, optionally killing it
//             once a time limit has passed;
//  - start(): start and forget. The program is not waited for, keeps the
//             service's standard input (Windows: NUL) and outputs, and
//             leaves no zombie behind (POSIX: it is started from a
//             short-lived intermediate process, so its parent becomes the
//             system's reaper). With an early-exit
//             watch the start returns only after a short look at the
//             program: one that ends at once with a failure fails the start.
//
// No shell is involved unless the caller asks for one by starting the shell
// itself (shell_argv): every argument reaches the program as it is.
//
// A start that fails (the program is not found or cannot be executed, the
// working folder does not exist) throws ProcessStartError; it is never turned
// into an exit code. The started program inherits no descriptor (Windows:
// handle) of the service except its standard ones, so sockets and log files
// stay private.
//
// On Windows a run() is a job: when its time limit passes, the program and
// everything it started end together.
//
// Everything goes through a ProcessLauncher; process_launcher() is the one
// in use (the real one unless a test has put another in place with
// ScopedProcessLauncher).
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"

namespace orindel {

struct ProcessSpec {
    // argv[0] is the program: a name without "/" is looked up on PATH (the
    // PATH of the child's environment), anything else is used as a path, a
    // relative one taken from the working folder. Windows: a name without
    // "\" or "/" is looked up on PATH with the extensions of PATHEXT
    // (search_path_candidates); a batch file (.bat, .cmd) is run by cmd.exe
    // with its arguments quoted for cmd.exe.
    std::vector<std::string> argv{};
    // The child's working folder; empty keeps the service's own.
    std::string working_dir{};
    // Variables set (or replaced) on top of the service's own environment.
    std::map<std::string, std::string> environment{};
    // run() only: kill the program (and what it started in its process group)
    // once this much time has passed.
    std::optional<std::chrono::milliseconds> time_limit{};
    // Windows only: the command line handed to the program exactly as written.
    // cmd.exe reads its command line by its own rules rather than the C
    // runtime's, so a command for it is quoted by its caller (shell_quote.h).
    // Empty: argv joined by the C runtime's rules.
    std::string windows_command_line{};
    // Windows only, start() only: start without a console window. A run()
    // never shows one: its outputs go to pipes and its input is empty.
    bool hide_console_window = false;
    // start() only: watch the program this long. When it ends within the
    // watch with a code other than 0, the start throws ProgramEndedAtOnce;
    // its error output still reaches the service's own, during the watch and
    // after it (passed on through a pipe for as long as the program keeps
    // it open).
    std::optional<std::chrono::milliseconds> early_exit_watch{};
};

struct ProcessResult {
    // The exit code; a program ended by a signal gives minus the signal
    // number. Windows: the 32-bit code read as signed (a crash's status code
    // is negative), and 1 for a program ended for its time limit.
    int exit_code = 0;
    std::string standard_output{};  // the bytes as written, undecoded
    std::string error_output{};
    bool timed_out = false;  // the time limit passed and the program was killed
};

// error_number() is the errno value that fits the failure (ENOENT, EACCES,
// ENOTDIR...) on every system; the message carries the system's own words.
class ProcessStartError : public std::runtime_error {
public:
    ProcessStartError(const std::string& message, int error_number)
        : std::runtime_error(message), error_number_(error_number) {}
    int error_number() const { return error_number_; }

private:
    int error_number_;
};

// A watched program that ended at once with a failure. The message is the
// first line of its error output that is not blank, or, when it wrote none,
// "'{program}' ended with exit code {code}".
class ProgramEndedAtOnce : public ProcessStartError {
public:
    ProgramEndedAtOnce(const std::string& message, int exit_code)
        : ProcessStartError(message, 0), exit_code_(exit_code) {}
    int exit_code() const { return exit_code_; }

private:
    int exit_code_;
};

// The message of a ProcessStartError: "cannot start 'git': {reason}", with
// what failed, when given, before the reason ("cannot start 'git': working
// folder 'C:\x': {reason}").
std::string start_failure_message(std::string_view program, std::string_view what_failed, std::string_view reason);

// The message of ProgramEndedAtOnce for `program` that ended with
// `exit_code` after writing `error_output` (bytes as written).
std::string early_exit_message(std::string_view program, int exit_code, std::string_view error_output);

// The files a program name stands for on a search path, in the order they
// are tried. POSIX: each ":"-separated folder joined with the name, an empty
// entry standing for "." (the working folder). Windows: ";"-separated
// folders, and in each the name with every extension of `extensions` (the
// PATHEXT list, such as ".COM;.EXE;.BAT;.CMD") added, after the name alone
// when it already ends in one of them. A name that holds a folder separator
// is not searched: it stands for itself.
std::vector<std::string> search_path_candidates(SystemName system, std::string_view name, std::string_view search_path,
                                                std::string_view extensions);

// Whether `name` is found on the service's own search path (PATH) as a
// program that could be started: the lookup the system shell makes for a
// command, done before a command line is handed to it.
bool program_on_search_path(const std::string& name);

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Runs to the end; standard input is empty. Throws ProcessStartError.
    virtual ProcessResult run(const ProcessSpec& spec) = 0;
    // Returns once the program has been started. Throws ProcessStartError.
    virtual void start(const ProcessSpec& spec) = 0;
    // Opens a path or address with the program the system associates with it,
    // as a double click does. Only Windows has this service (its shell's
    // default action); elsewhere it fails with ProcessStartError (ENOSYS).
    virtual void open_with_default_action(const std::string& target);
};

// The launcher that starts real programs.
ProcessLauncher& system_process_launcher();

// The launcher in use.
ProcessLauncher& process_launcher();

// Puts `replacement` in place of the launcher in use for the object's
// lifetime (tests only; not meant to be switched while requests run).
class ScopedProcessLauncher {
public:
    explicit ScopedProcessLauncher(ProcessLauncher& replacement);
    ~ScopedProcessLauncher();
    ScopedProcessLauncher(const ScopedProcessLauncher&) = delete;
    ScopedProcessLauncher& operator=(const ScopedProcessLauncher&) = delete;

private:
    ProcessLauncher* previous_;
};

// Shorthands for process_launcher().run / .start / .open_with_default_action.
ProcessResult run_process(const ProcessSpec& spec);
void start_process(const ProcessSpec& spec);
void open_with_default_action(const std::string& target);

// The argv that hands `command_line` to the system shell: cmd.exe on
// Windows, the POSIX shell elsewhere. Whatever goes into the command line
// must already be quoted for that shell.
std::vector<std::string> shell_argv(SystemName system, std::string_view command_line);

}  // namespace orindel
