/*
 * Builds a folder of recording shell scripts and reads back what they wrote. The constructor
 * writes one copy of recorder_text() per name into bin; each run writes its record under a ".part"
 * name in records and renames it when done, so readers that skip ".part" files see only finished
 * starts. wait_for() polls those finished records, all() also takes unfinished ones, and behave()
 * writes the exit_code and pause files that every script reads at its end.
 */
#include "support/recording_programs.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace orindel::test {

namespace fs = std::filesystem;

namespace {

// Suffix of a record still being written; the script moves it to the plain name with mv once the
// record is whole.
constexpr const char* PARTIAL = ".part";

// A record file: "$0", NUL, the output of pwd -P (with its line feed), NUL,
// then each argument followed by NUL.
RecordedStart parse_record(const fs::path& file) {
    // Record names are "PROGRAM.PID", so "vim.4242.part" gives program "vim" and pid 4242 once the
    // suffix is cut; rfind takes the last dot, so a program name that contains dots stays whole.
    std::string name = file.filename().string();
    if (name.ends_with(PARTIAL)) name.resize(name.size() - std::string_view(PARTIAL).size());
    RecordedStart start;
    start.program = name.substr(0, name.rfind('.'));
    start.pid = std::atoi(name.substr(name.rfind('.') + 1).c_str());
    std::string content = read_file(file);
    std::vector<std::string> fields;
    std::size_t begin = 0;
    // Every field ends with a NUL, so nothing follows the last one: content "a\0b\n\0" gives the
    // fields "a" and "b\n".
    for (std::size_t end; (end = content.find('\0', begin)) != std::string::npos; begin = end + 1)
        fields.push_back(content.substr(begin, end - begin));
    // A record with fewer than two fields keeps only the program and pid taken from its file name.
    if (fields.size() < 2) return start;
    start.invoked_as = fields[0];
    // pwd -P ends its output with a line feed before the script's NUL, so that line feed is taken
    // off here.
    start.working_dir = fields[1].ends_with('\n') ? fields[1].substr(0, fields[1].size() - 1) : fields[1];
    start.arguments.assign(fields.begin() + 2, fields.end());
    return start;
}

std::vector<RecordedStart> records_in(const fs::path& folder, bool complete_only) {
    std::vector<RecordedStart> starts;
    std::error_code ignored;
    // The error_code overload turns a missing or unreadable folder into an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        if (complete_only && entry.path().filename().string().ends_with(PARTIAL)) continue;
        starts.push_back(parse_record(entry.path()));
    }
    return starts;
}

}  // namespace

RecordingPrograms::RecordingPrograms(const std::vector<std::string>& names) {
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "records");
    for (const std::string& name : names) {
        write_file(dir_ / "bin" / name, recorder_text());
        // The scripts must be executable to be found through PATH.
        fs::permissions(dir_ / "bin" / name, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
}

std::string RecordingPrograms::recorder_text() const {
    const std::string here = dir_.str();
    return "#!/bin/sh\n"
           "# Stand-in for a desktop program: writes down how it was started.\n"
           "here='" + here + "'\n"
           "record=\"$here/records/${0##*/}.$$\"\n"
           "printf '%s\\n' \"${0##*/} $*\" >> \"$here/calls\"\n"
           "{ printf '%s\\0' \"$0\"; pwd -P; printf '\\0'; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$record.part\"\n"
           "if [ \"${0##*/}\" = x-terminal-emulator ] && [ \"$1\" = -e ]; then\n"
           "  /bin/sh -c \"$2\" < /dev/null > /dev/null 2>&1\n"
           "fi\n"
           "/bin/mv \"$record.part\" \"$record\"\n"
           "if [ -f \"$here/pause\" ]; then sleep \"$(cat \"$here/pause\")\"; fi\n"
           "exit \"$(cat \"$here/exit_code\" 2>/dev/null || echo 0)\"\n";
}

std::vector<RecordedStart> RecordingPrograms::wait_for(const std::string& program, std::size_t count) const {
    std::vector<RecordedStart> found;
    // Looks again every 20 ms until the 20-second deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
        found.clear();
        for (RecordedStart& start : records_in(dir_ / "records", true))
            if (start.program == program) found.push_back(std::move(start));
        // Returns as soon as at least `count` starts are complete, which may be more than `count`;
        // after the deadline, whatever has been found.
        if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<RecordedStart> RecordingPrograms::all() const { return records_in(dir_ / "records", false); }

void RecordingPrograms::clear() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir_ / "records", ignored)) fs::remove(entry.path(), ignored);
    fs::remove(dir_ / "calls", ignored);
}

std::string RecordingPrograms::take_calls() const {
    std::string calls = read_file(dir_ / "calls");
    std::error_code ignored;
    fs::remove(dir_ / "calls", ignored);
    return calls;
}

void RecordingPrograms::behave(int exit_code, int pause_seconds) const {
    // Each script reads these files only at its end, so a change applies to every run that reaches
    // that point afterwards.
    write_file(dir_ / "exit_code", std::to_string(exit_code));
    std::error_code ignored;
    // A pause of zero or less removes the file, so the scripts skip the sleep.
    if (pause_seconds > 0) write_file(dir_ / "pause", std::to_string(pause_seconds));
    else fs::remove(dir_ / "pause", ignored);
}

std::vector<fs::path> entries_named(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code ignored;
    // Errors while walking the tree go to `ignored` instead of throwing.
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        if (it->path().filename() == name) found.push_back(it->path());
    return found;
}

}  // namespace orindel::test
