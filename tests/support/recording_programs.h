#pragma once
// Stand-ins for the programs of the user's desktop (terminals, openers,
// editors, interpreters): small shell scripts in a folder of their own, to be
// put first on the service's PATH, that write down how they were started.
//
// Each start leaves one record: how the program was named ($0), its working
// folder and its arguments. A stand-in named "x-terminal-emulator" also does
// what a terminal does with "-e COMMAND": it runs COMMAND through /bin/sh
// (with no input, so a closing interactive shell ends at once), and its record
// is complete only once the command has ended. Each start also adds the line
// "NAME ARGUMENTS" to a list of calls in order, and then behaves as told by
// behave(): a pause, then an exit code.
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orindel::test {

struct RecordedStart {
    std::string program;      // the file name of the program that ran
    std::string invoked_as;   // its $0
    std::string working_dir;  // physical, links resolved
    std::vector<std::string> arguments;
    int pid = 0;
};

class RecordingPrograms {
public:
    // One stand-in in bin() for each name.
    explicit RecordingPrograms(const std::vector<std::string>& names);

    std::string bin() const { return (dir_ / "bin").string(); }

    // The text of a stand-in, for a script that should record its own run.
    std::string recorder_text() const;

    // Waits (up to 20 seconds) until `count` starts of `program` are complete
    // and returns them; fewer when they do not come.
    std::vector<RecordedStart> wait_for(const std::string& program, std::size_t count = 1) const;

    // Every start recorded so far, complete or not, of every program.
    std::vector<RecordedStart> all() const;

    // Forgets every record and call.
    void clear() const;

    // "NAME ARGUMENTS" of every start since the last call, one line each, in
    // the order the programs started.
    std::string take_calls() const;

    // How every stand-in behaves from now on, once it has recorded its start:
    // it pauses `pause_seconds`, then exits with `exit_code`.
    void behave(int exit_code, int pause_seconds = 0) const;

private:
    TempDir dir_;
};

// Every entry below `folder` (at any depth) whose name is `name`.
std::vector<std::filesystem::path> entries_named(const std::filesystem::path& folder, const std::string& name);

}  // namespace orindel::test
