// Docker through the Windows server under Wine: the compose action, the start
// of Docker Desktop and the two probes of the Docker command line, with
// stand-ins first on the search path. With a stand-in cmd.exe the exact line
// that cmd.exe receives is recorded; with Wine's own cmd.exe the command runs
// on to a stand-in docker.exe or "Docker Desktop.exe", as far as Wine's start
// command goes the way Windows' does (it opens no console window here).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "support/api_calls.h"
#include "support/workspace_server.h"
#include "windows_server/stand_ins.h"
#include "windows_server/windows_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::JsonAnswer;
using test::windows_path;
using test::windows_path_with_slashes;
using test::WindowsStart;
using test::write_file;
using Words = std::vector<std::string>;

const std::string DOCKER_ALLOWED = "[GENERAL]\nallow_docker_integration = True\n";
const ordered_json SUCCESS = {{"status", "success"}};

// Folder names that mean something to cmd.exe; on Windows the folder is only
// the working folder of the start, never part of a command line.
const std::vector<std::string> PROJECT_NAMES = {"my app", "a&b (1)", "100% ^x^", "%PATH%", "it's!", "日本語"};

// Docker with the given stand-ins first on the search path, the switch on.
template <const char*... Names>
struct DockerWorld {
    test::WindowsStandIns stand_ins{{Names...}};
    test::WorkspaceServer ws{test::server_options_with(stand_ins), test::ServerStart::OnFirstUse};
    DockerWorld() { write_file(ws.tool() / "config.ini", DOCKER_ALLOWED); }
};

constexpr char CMD[] = "cmd.exe";
constexpr char DOCKER[] = "docker.exe";
constexpr char DOCKER_DESKTOP[] = "Docker Desktop.exe";

template <typename World>
class DockerSuite : public test::StandInSuite<World> {
protected:
    using Base = test::StandInSuite<World>;
    static test::WindowsStandIns& stand_ins() { return Base::world().stand_ins; }
    static test::WorkspaceServer& ws() { return Base::world().ws; }

    static JsonAnswer act(const std::string& path, const std::string& action) {
        return test::post_json(ws().server(), "/api/docker/action", {{"path", path}, {"action", action}});
    }
    // No body, as the pages send it.
    static JsonAnswer launch() {
        httplib::Client client = ws().client();
        httplib::Result result = client.Post("/api/docker/launch");
        if (!result) return {};
        return {result->status, ordered_json::parse(result->body, nullptr, false)};
    }
};

// ---- the exact lines, recorded by a stand-in cmd.exe ----------------------

using RecordedCmd = DockerWorld<CMD, DOCKER>;
class WindowsDockerCmdLines : public DockerSuite<RecordedCmd> {};

TEST_F(WindowsDockerCmdLines, TheComposeCommandGoesInQuotesToStartAndTheFolderIsTheWorkingFolder) {
    struct Case {
        std::string action;
        std::string command;
    } cases[] = {
        {"up", "docker compose up -d"}, {"down", "docker compose down"}, {"UP", "docker compose down"},
        {"", "docker compose down"},     {"restart", "docker compose down"},
    };
    for (const std::string& name : PROJECT_NAMES) {
        SCOPED_TRACE("folder: " + name);
        const fs::path folder = ws().base() / name;
        fs::create_directories(folder);
        for (const Case& c : cases) {
            SCOPED_TRACE("action: " + c.action);
            // Taken as sent, with either separator.
            const std::string sent = c.action == "down" ? windows_path_with_slashes(folder) : windows_path(folder);
            EXPECT_EQ(act(sent, c.action).body, SUCCESS);
            WindowsStart start = test::only_start_of(stand_ins(), "cmd.exe");
            EXPECT_EQ(start.command_line, "cmd.exe /c start cmd /k \"" + c.command + "\"");
            EXPECT_EQ(start.working_dir, windows_path(folder));
            stand_ins().clear();
        }
    }
}

TEST_F(WindowsDockerCmdLines, AFolderThatDoesNotExistFailsTheStartWith500) {
    const std::string missing = windows_path(ws().base() / "missing project");
    JsonAnswer answer = act(missing, "up");
    EXPECT_EQ(answer.status, 500);
    const std::string detail = answer.body.value("detail", "");
    const std::string start = "Dockerコマンドの実行に失敗しました: cannot start 'cmd.exe': working folder '" + missing + "': ";
    EXPECT_TRUE(detail.starts_with(start)) << detail;
    EXPECT_GT(detail.size(), start.size()) << "the system's reason";
    EXPECT_NE(ws().error_log().find("API Error [500] on POST /api/docker/action - Detail: " + detail),
              std::string::npos)
        << ws().error_log();
    EXPECT_EQ(stand_ins().all().size(), 0u);
}

TEST_F(WindowsDockerCmdLines, WithoutDockerDesktopInstalledStartIsAskedToFindIt) {
    // A fresh prefix has Docker Desktop in none of its three locations.
    JsonAnswer answer = launch();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, (ordered_json{{"status", "success"}, {"message", "Docker Desktop の起動を要求しました。"}}));
    WindowsStart start = test::only_start_of(stand_ins(), "cmd.exe");
    // The empty title first, so that the quoted name is the program.
    EXPECT_EQ(start.command_line, "cmd.exe /c start \"\" \"Docker Desktop\"");
    EXPECT_EQ(start.working_dir, windows_path(ws().tool()));
}

TEST_F(WindowsDockerCmdLines, TheProbesRunDockerAndAnswerByItsExitCode) {
    struct Case {
        const char* name;
        int exit_code;
        int pause_ms;
        bool answer;
    } cases[] = {
        {"ends with 0", 0, 0, true},
        {"ends with 1", 1, 0, false},
        // Killed when its time limit has passed.
        {"hangs", 0, 60000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand_ins().behave(c.exit_code, c.pause_ms);
        EXPECT_EQ(test::get_json(ws().server(), "/api/docker/status").body, (ordered_json{{"installed", c.answer}}));
        EXPECT_EQ(test::get_json(ws().server(), "/api/docker/check-daemon").body, (ordered_json{{"running", c.answer}}));
        std::vector<WindowsStart> runs = stand_ins().wait_for("docker.exe", 2);
        ASSERT_EQ(runs.size(), 2u);
        std::vector<std::string> lines = {runs[0].command_line, runs[1].command_line};
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, (Words{"docker --version", "docker info"}));
        EXPECT_EQ(stand_ins().all().size(), 2u);
        stand_ins().clear();
    }
    stand_ins().behave_normally();
    // Without docker on the search path.
    fs::rename(stand_ins().bin() / "docker.exe", stand_ins().bin() / "docker.away");
    EXPECT_EQ(test::get_json(ws().server(), "/api/docker/status").body, (ordered_json{{"installed", false}}));
    EXPECT_EQ(test::get_json(ws().server(), "/api/docker/check-daemon").body, (ordered_json{{"running", false}}));
    fs::rename(stand_ins().bin() / "docker.away", stand_ins().bin() / "docker.exe");
}

// ---- on through Wine's own cmd.exe ------------------------------------------

using WineCmd = DockerWorld<DOCKER, DOCKER_DESKTOP>;
class WindowsDockerThroughWineShell : public DockerSuite<WineCmd> {};

TEST_F(WindowsDockerThroughWineShell, DockerComposeRunsInTheProjectFolder) {
    for (const std::string& name : PROJECT_NAMES) {
        SCOPED_TRACE("folder: " + name);
        const fs::path folder = ws().base() / name;
        fs::create_directories(folder);
        for (const auto& [action, arguments] : {std::pair<std::string, Words>{"up", {"compose", "up", "-d"}},
                                                std::pair<std::string, Words>{"down", {"compose", "down"}}}) {
            EXPECT_EQ(act(windows_path(folder), action).body, SUCCESS);
            WindowsStart run = test::only_start_of(stand_ins(), "docker.exe");
            EXPECT_EQ(run.arguments, arguments) << run.command_line;
            EXPECT_EQ(run.working_dir, windows_path(folder));
            stand_ins().clear();
        }
    }
}

TEST_F(WindowsDockerThroughWineShell, StartFindsDockerDesktopOnTheSearchPath) {
    JsonAnswer answer = launch();
    EXPECT_EQ(answer.body, (ordered_json{{"status", "success"}, {"message", "Docker Desktop の起動を要求しました。"}}));
    WindowsStart run = test::only_start_of(stand_ins(), "Docker Desktop.exe");
    EXPECT_EQ(run.module, windows_path(stand_ins().bin() / "Docker Desktop.exe"));
    EXPECT_EQ(run.arguments, Words{});
}

// A stand-in put below drive C: of Wine's prefix for one test, where the
// program's own environment points (Wine sets %ProgramFiles% and
// %LOCALAPPDATA% itself), and taken away again with the folders made for it.
class StandInOnDriveC {
public:
    StandInOnDriveC(const test::WindowsStandIns& stand_ins, const fs::path& drive_c, const fs::path& relative)
        : file_(drive_c / relative) {
        fs::path existing = file_.parent_path();
        while (!fs::exists(existing)) {
            made_ = existing;
            existing = existing.parent_path();
        }
        stand_ins.place(file_);
    }
    ~StandInOnDriveC() {
        std::error_code ignored;
        if (made_.empty())
            fs::remove(file_, ignored);
        else
            fs::remove_all(made_, ignored);
    }
    StandInOnDriveC(const StandInOnDriveC&) = delete;
    StandInOnDriveC& operator=(const StandInOnDriveC&) = delete;

private:
    fs::path file_;
    fs::path made_;  // the uppermost folder made for the file
};

TEST_F(WindowsDockerThroughWineShell, AnInstalledDockerDesktopIsStartedDirectlyFromTheFirstLocationThatHasIt) {
    const char* prefix = std::getenv("WINEPREFIX");
    const passwd* user = ::getpwuid(::geteuid());
    if (!prefix || !user) GTEST_SKIP() << "WINEPREFIX is not set (scripts/test-windows sets it)";
    const fs::path drive_c = fs::path(prefix) / "drive_c";
    const std::string user_name = user->pw_name;
    const fs::path program_files = "Program Files/Docker/Docker/Docker Desktop.exe";
    const fs::path local = fs::path("users") / user_name / "AppData/Local/Programs/Docker/Docker/Docker Desktop.exe";
    if (!fs::exists(drive_c / "users" / user_name / "AppData/Local") || fs::exists(drive_c / program_files) ||
        fs::exists(drive_c / local))
        GTEST_SKIP() << "the prefix " << prefix << " has no profile for " << user_name
                     << " or has Docker Desktop installed";
    const std::string started = "Docker Desktop の起動を開始しました。";

    // Installed for the user alone: the third location.
    {
        StandInOnDriveC installed(stand_ins(), drive_c, local);
        EXPECT_EQ(launch().body, (ordered_json{{"status", "success"}, {"message", started}}));
        WindowsStart run = test::only_start_of(stand_ins(), "Docker Desktop.exe");
        const std::string path = "C:\\users\\" + user_name + "\\AppData\\Local\\Programs\\Docker\\Docker\\Docker Desktop.exe";
        EXPECT_EQ(run.module, path);
        EXPECT_EQ(run.command_line, "\"" + path + "\"");  // no arguments, no shell
        EXPECT_EQ(run.working_dir, windows_path(ws().tool()));
        stand_ins().clear();

        // Also for every user: the first location comes first.
        StandInOnDriveC for_all(stand_ins(), drive_c, program_files);
        EXPECT_EQ(launch().body, (ordered_json{{"status", "success"}, {"message", started}}));
        EXPECT_EQ(test::only_start_of(stand_ins(), "Docker Desktop.exe").module,
                  "C:\\Program Files\\Docker\\Docker\\Docker Desktop.exe");
        stand_ins().clear();
    }
    EXPECT_FALSE(fs::exists(drive_c / program_files));
    EXPECT_FALSE(fs::exists(drive_c / local));
}

}  // namespace
}  // namespace orindel
