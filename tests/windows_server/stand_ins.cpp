/*
 * Makes copies of launch_recorder.exe under the names of programs, in a temporary folder, and
 * reads back the NUL-separated records that each run of a copy writes into its records folder.
 * environment() points WINEPATH at the copies and ORINDEL_STAND_INS at the folder, so a server
 * started with server_options_with finds them first. A test clears the records, may write a
 * behaviour file, makes its request and then polls with wait_for or only_start_of.
 */
#include "windows_server/stand_ins.h"

#include <chrono>
#include <thread>

#include "support/api_calls.h"
#include "windows_server/windows_server.h"

namespace orindel::test {

namespace fs = std::filesystem;

namespace {

// Files in records without this suffix are not parsed.
constexpr const char* RECORD_SUFFIX = ".record";

// A record: the fields that launch_recorder.exe wrote, each ended by NUL.
WindowsStart parse_record(const std::string& content) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    // Each field ends at its NUL, and text after the last NUL is dropped: "a\0b\0c\0" gives three
    // fields.
    for (std::size_t end; (end = content.find('\0', begin)) != std::string::npos; begin = end + 1)
        fields.push_back(content.substr(begin, end - begin));
    WindowsStart start;
    // With fewer than three fields the record yields an empty WindowsStart.
    if (fields.size() < 3) return start;
    start.module = fields[0];
    // With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole module
    // becomes the program.
    start.program = start.module.substr(start.module.find_last_of('\\') + 1);
    start.working_dir = fields[1];
    start.command_line = fields[2];
    // Field 3 is not kept; arguments come from field 4 on, and a record of exactly four fields has
    // none.
    if (fields.size() > 4) start.arguments.assign(fields.begin() + 4, fields.end());
    return start;
}

}  // namespace

std::optional<fs::path> launch_recorder_exe() {
    std::optional<std::string> server = windows_server_exe();
    if (!server) return std::nullopt;
    fs::path recorder = fs::path(*server).parent_path() / "tests" / "launch_recorder.exe";
    if (!fs::exists(recorder)) return std::nullopt;
    return recorder;
}

// The server is checked first because the recorder's message dereferences windows_server_exe().
std::optional<std::string> stand_ins_unavailable() {
    if (!windows_server_exe())
        return "ORINDEL_WINDOWS_SERVER_EXE is not set: it names the Windows build's orindel-server.exe, which these "
               "tests run under Wine (scripts/test-windows sets it)";
    if (!launch_recorder_exe())
        return "tests/launch_recorder.exe is missing beside " + *windows_server_exe() +
               ": scripts/build-windows builds it";
    return std::nullopt;
}

// place() calls value() on the recorder's path and throws when it is missing, so
// stand_ins_unavailable() must be checked before construction, as StandInSuite does.
WindowsStandIns::WindowsStandIns(const std::vector<std::string>& names) {
    fs::create_directories(bin());
    fs::create_directories(dir_ / "records");
    for (const std::string& name : names) add(name);
}

// Overwriting lets a name be placed again over an earlier copy.
void WindowsStandIns::place(const fs::path& path) const {
    fs::create_directories(path.parent_path());
    fs::copy_file(launch_recorder_exe().value(), path, fs::copy_options::overwrite_existing);
}

std::map<std::string, std::string> WindowsStandIns::environment(const std::vector<fs::path>& first_on_path) const {
    std::string search;
    // Folders join with ";" in the order given: {A, B} gives "Z:\…\A;Z:\…\B".
    for (const fs::path& folder : first_on_path.empty() ? std::vector<fs::path>{bin()} : first_on_path)
        search += (search.empty() ? "" : ";") + windows_path(folder);
    return {{"WINEPATH", search}, {"ORINDEL_STAND_INS", windows_path(dir_.path())}};
}

// The error_code overload makes a missing records folder give an empty list instead of throwing;
// the order follows the directory, which is unspecified.
std::vector<WindowsStart> WindowsStandIns::all() const {
    std::vector<WindowsStart> starts;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir_ / "records", ignored))
        if (entry.path().filename().string().ends_with(RECORD_SUFFIX))
            starts.push_back(parse_record(read_file(entry.path())));
    return starts;
}

// All records are reread every 50ms, and every matching run found is returned, which can be more
// than count.
std::vector<WindowsStart> WindowsStandIns::wait_for(const std::string& program, std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        std::vector<WindowsStart> found;
        for (WindowsStart& start : all())
            if (start.program == program) found.push_back(std::move(start));
        if (found.size() >= count || std::chrono::steady_clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Every entry of records goes, whatever its suffix.
void WindowsStandIns::clear() const {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir_ / "records", ignored)) fs::remove(entry.path(), ignored);
}

// Writes "exit pause" and then the error line: behave(3, 200, "boom") writes "3 200\nboom\n".
void WindowsStandIns::behave(int exit_code, int pause_ms, const std::string& error_line) const {
    write_file(dir_ / "behaviour", std::to_string(exit_code) + " " + std::to_string(pause_ms) + "\n" + error_line + "\n");
}

void WindowsStandIns::behave_normally() const {
    std::error_code ignored;
    fs::remove(dir_ / "behaviour", ignored);
}

// Checks the total across all programs as well, so an extra run of any copy fails the test even
// when `program` ran once.
WindowsStart only_start_of(const WindowsStandIns& stand_ins, const std::string& program) {
    std::vector<WindowsStart> starts = stand_ins.wait_for(program);
    EXPECT_EQ(starts.size(), 1u) << "runs of " << program;
    std::vector<WindowsStart> everything = stand_ins.all();
    EXPECT_EQ(everything.size(), 1u) << "runs of any stand-in";
    for (const WindowsStart& start : everything)
        if (start.program != program) ADD_FAILURE() << "also ran: " << start.module << " <" << start.command_line << ">";
    return starts.empty() ? WindowsStart{} : starts.front();
}

ServerOptions server_options_with(const WindowsStandIns& stand_ins, const std::vector<fs::path>& first_on_path) {
    ServerOptions options = windows_server_options();
    // These values replace any of the same name in the base options.
    for (const auto& [name, value] : stand_ins.environment(first_on_path)) options.environment[name] = value;
    return options;
}

::testing::AssertionResult answers(const httplib::Result& result, int status, const nlohmann::json& body) {
    // A missing result fails at once, before its status or body is read.
    if (result && result->status == status && json_of(result) == body) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << status << " " << body.dump() << "; got " << describe(result);
}

}  // namespace orindel::test
