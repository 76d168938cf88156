#pragma once
// Stand-ins for the programs that the Windows launchers start, for the
// Windows server under Wine: copies of launch_recorder.exe (built by the
// Windows build beside its tests) under the programs' names, in a folder put
// first on Wine's search path (WINEPATH). Each run leaves a record of how the
// program was started, as the program itself received it: its file, its
// working folder and its command line (tests/helpers/launch_recorder.cpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace orindel::test {

struct WindowsStart {
    std::string program;       // the file name of the program that ran, such as "cmd.exe"
    std::string module;        // its whole path, as Windows names it
    std::string working_dir;   // as Windows names it
    std::string command_line;  // exactly as the program received it
    std::vector<std::string> arguments;  // that line as CommandLineToArgvW splits it, argv[0] left out
};

// The recorder of the Windows build: tests/launch_recorder.exe beside the
// .exe that ORINDEL_WINDOWS_SERVER_EXE names; nothing when either is missing.
std::optional<std::filesystem::path> launch_recorder_exe();

class WindowsStandIns {
public:
    // A stand-in in bin() for each name. Needs launch_recorder_exe().
    explicit WindowsStandIns(const std::vector<std::string>& names = {});

    std::filesystem::path bin() const { return dir_ / "bin"; }

    // A stand-in at `path`, in any folder.
    void place(const std::filesystem::path& path) const;
    void add(const std::string& name) const { place(bin() / name); }

    // What the server's environment needs: WINEPATH with `first_on_path`
    // (bin() when empty) before Wine's own folders, and the records' folder.
    std::map<std::string, std::string> environment(const std::vector<std::filesystem::path>& first_on_path = {}) const;

    // Waits (up to 30 seconds, which only detects a hang) until `count` runs
    // of `program` are recorded and returns them; fewer when they do not come.
    std::vector<WindowsStart> wait_for(const std::string& program, std::size_t count = 1) const;

    // Every run recorded so far.
    std::vector<WindowsStart> all() const;

    // Forgets every record.
    void clear() const;

    // How every stand-in behaves from now on, once it has written its record:
    // it pauses, writes `error_line` (when not empty) to its error output and
    // ends with `exit_code`.
    void behave(int exit_code, int pause_ms = 0, const std::string& error_line = "") const;
    // Ends with 0 at once again.
    void behave_normally() const;

private:
    TempDir dir_;
};

// The one run recorded, which must be of `program`; an empty record when
// there is none.
WindowsStart only_start_of(const WindowsStandIns& stand_ins, const std::string& program);

// Why the tests with stand-ins cannot run (the Windows server or the
// recorder is not there); nothing when they can.
std::optional<std::string> stand_ins_unavailable();

// Options that start the Windows server (windows_server_options) with the
// environment of `stand_ins` (see environment()).
ServerOptions server_options_with(const WindowsStandIns& stand_ins,
                                  const std::vector<std::filesystem::path>& first_on_path = {});

// A suite whose tests share one World: a struct that holds `stand_ins` (a
// WindowsStandIns) and the server that meets them, made when the suite
// starts. Each test begins with no records and with stand-ins that end well
// at once; every test is skipped when the stand-ins are unavailable.
template <typename World>
class StandInSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!stand_ins_unavailable()) world_ = new World();
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        if (std::optional<std::string> why = stand_ins_unavailable()) GTEST_SKIP() << *why;
        world_->stand_ins.clear();
        world_->stand_ins.behave_normally();
    }
    static World& world() { return *world_; }

private:
    static inline World* world_ = nullptr;
};

// The answer's status and whole JSON body, as the launchers' tests expect them.
::testing::AssertionResult answers(const httplib::Result& result, int status, const nlohmann::json& body);

}  // namespace orindel::test
