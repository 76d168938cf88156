// The Docker probes and the Docker Desktop start over loopback HTTP, with a
// recording stand-in "docker" first on PATH that pauses and exits as told.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/api_calls.h"
#include "support/recording_programs.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::write_file;

// The exact 403 detail the server gives while Docker integration is off; both fixtures compare
// against it, so a change in the server's wording must be copied here.
const std::string SWITCH_OFF = "この操作は設定で許可されていません（ALLOW_DOCKER_INTEGRATION）。";

// Fixture that starts a new server per case; each test must call start before server, behave or
// take_calls, because programs and ws stay empty optionals until then.
class DockerControl : public ::testing::Test {
protected:
    std::optional<test::RecordingPrograms> programs;
    std::optional<test::WorkspaceServer> ws;

    // A fresh program folder and stand-ins. `settings`: the text of
    // config.ini, or nothing for no file. Without stand-ins PATH holds nothing
    // else, so no docker of the machine is found.
    void start(std::optional<std::string> settings, std::vector<std::string> stand_ins = {"docker"}) {
        // The old server goes first, so it is gone before the folder its PATH points at is
        // replaced by the next emplace.
        ws.reset();
        programs.emplace(stand_ins);
        test::ServerOptions options{.path_prepend = {programs->bin()}};
        // With no recording programs the options are replaced as a whole: PATH becomes only the
        // empty bin folder rather than having it prepended, so the machine's own docker cannot be
        // found.
        if (stand_ins.empty()) options = {.environment = {{"PATH", programs->bin()}}};
        // OnFirstUse leaves the server unstarted here, so config.ini can be written before the
        // call below starts it and the settings are present when it starts.
        ws.emplace(options, test::ServerStart::OnFirstUse);
        if (settings) write_file(ws->tool() / "config.ini", *settings);
        ws->server();
    }

    test::ServerProcess& server() { return ws->server(); }
    // Sets the exit code the recording programs return and how many seconds they pause before
    // returning it.
    void behave(int exit_code, int sleep_seconds = 0) { programs->behave(exit_code, sleep_seconds); }
    // The stand-ins' runs since the last call, one line each.
    std::string take_calls() { return programs->take_calls(); }
};

// Each case changes only the recording docker's exit code and pause; a nonzero code gives false
// from both probes, whatever the program prints.
TEST_F(DockerControl, ProbesAnswerByTheExitCodeAlone) {
    start(std::nullopt);
    struct Case {
        int exit_code;
        int sleep_seconds;
        bool expected;
    } cases[] = {
        {0, 0, true},
        {1, 0, false},
        {125, 0, false},
        {0, 1, true},  // a slow answer within the engine probe's limit still counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("exit " + std::to_string(c.exit_code) + ", sleep " + std::to_string(c.sleep_seconds));
        behave(c.exit_code, c.sleep_seconds);
        // The status probe runs "docker --version" and the daemon probe runs "docker info", in
        // that order, as the take_calls check below records.
        test::JsonAnswer status = test::get_json(server(), "/api/docker/status");
        EXPECT_EQ(status.status, 200);
        EXPECT_EQ(status.body, (ordered_json{{"installed", c.expected}}));
        test::JsonAnswer daemon = test::get_json(server(), "/api/docker/check-daemon");
        EXPECT_EQ(daemon.status, 200);
        EXPECT_EQ(daemon.body, (ordered_json{{"running", c.expected}}));
        // take_calls empties the record, so every pass of the loop sees only its own two runs.
        EXPECT_EQ(take_calls(), "docker --version\ndocker info\n");
    }
    // A probe that answers false is a normal 200 answer and is not written to the error log.
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(DockerControl, AProbeThatHangsIsKilledAndAnswersNo) {
    start(std::nullopt);
    // A 600-second pause is far longer than the probes wait, so both answers below can only come
    // from the server giving up on the run.
    behave(0, 600);
    struct Case {
        const char* path;
        const char* field;
    } cases[] = {{"/api/docker/status", "installed"}, {"/api/docker/check-daemon", "running"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared per path so that all() below holds just the one run of this probe.
        programs->clear();
        test::JsonAnswer answer = test::get_json(server(), c.path);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, (ordered_json{{c.field, false}}));
        // The answer came long before the stand-in's pause would end, and the
        // stand-in is gone.
        std::vector<test::RecordedStart> runs = programs->all();
        ASSERT_EQ(runs.size(), 1u);
        // Signal 0 sends nothing and only checks that the process exists; -1 with ESRCH means it
        // no longer does, so the server killed the hung run rather than leaving it behind.
        EXPECT_EQ(::kill(runs[0].pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_FALSE(server().error_log_exists());
}

TEST_F(DockerControl, WithoutDockerBothProbesAnswerFalse) {
    // No recording programs: PATH holds only an empty folder, so starting docker fails and both
    // probes must turn that failure into false.
    start(std::nullopt, {});
    EXPECT_EQ(test::get_json(server(), "/api/docker/status").body, (ordered_json{{"installed", false}}));
    EXPECT_EQ(test::get_json(server(), "/api/docker/check-daemon").body, (ordered_json{{"running", false}}));
    EXPECT_FALSE(server().error_log_exists());
}

// Only the exact text "True" turns the switch on: a missing file, a missing key, "False" and
// lowercase "true" all leave it off.
TEST_F(DockerControl, TheSwitchGuardsTheDesktopStartButNotTheProbesOrTheRegistry) {
    struct Case {
        const char* name;
        std::optional<std::string> settings;
    } off[] = {
        {"no settings file", std::nullopt},
        {"switch absent", "[GENERAL]\nallow_run_terminal = True\n"},
        {"switch False", "[GENERAL]\nallow_docker_integration = False\n"},
        {"switch in other letter case", "[GENERAL]\nallow_docker_integration = true\n"},
    };
    for (const Case& c : off) {
        SCOPED_TRACE(c.name);
        // The launch programs of every system are recorded too, so if the guard let the start
        // through, take_calls below would show it.
        start(c.settings, {"docker", "open", "x-terminal-emulator"});
        behave(0);
        EXPECT_TRUE(test::is_error(server().client().Post("/api/docker/launch"), 403, SWITCH_OFF));
        EXPECT_EQ(test::get_json(server(), "/api/docker/status").body, (ordered_json{{"installed", true}}));
        EXPECT_EQ(test::get_json(server(), "/api/docker/projects").status, 200);
        // Only the status probe ran: neither the launch nor the listing of projects started any
        // program.
        EXPECT_EQ(take_calls(), "docker --version\n");  // the probe only
        // The 403 refusal is also written to the error log with the method, path and detail.
        EXPECT_NE(server().error_log().find("API Error [403] on POST /api/docker/launch - Detail: "),
                  std::string::npos);
    }
}

// Even with the switch on, this system has no Desktop start; the recording open and cmd.exe would
// show any run, and take_calls proves none happened.
TEST_F(DockerControl, DesktopStartOnThisSystemIsRefusedWith400) {
    start("[GENERAL]\nallow_docker_integration = True\n", {"docker", "open", "cmd.exe"});
    EXPECT_TRUE(test::is_error(server().client().Post("/api/docker/launch"), 400,
                               "Linux環境での自動起動には対応していません。"));
    EXPECT_EQ(take_calls(), "");
}

// ---- compose action ----------------------------------------------------------
//
// A recording x-terminal-emulator runs the command line it is given, so the
// recording docker shows where the compose command really ran and with what.

using test::RecordedStart;
using test::RecordingPrograms;

// Arguments recorded after the program name "docker": exactly "up" gives COMPOSE_UP, any other
// action gives COMPOSE_DOWN.
const std::vector<std::string> COMPOSE_UP = {"compose", "up", "-d"};
const std::vector<std::string> COMPOSE_DOWN = {"compose", "down"};

// Member order matters: programs is declared before ws because ws's initializer reads
// programs.bin().
class ComposeAction : public ::testing::Test {
protected:
    RecordingPrograms programs{{"x-terminal-emulator", "docker"}};
    test::WorkspaceServer ws{test::ServerOptions{.path_prepend = {programs.bin()}}};

    // Through the settings page's own endpoint, as the user turns it on.
    void allow_docker(bool allowed) {
        // Goes through the settings endpoint rather than writing config.ini, so the switch is
        // stored the way the running server reads it; an ASSERT failing in this void helper
        // returns from the helper only, not from the test.
        httplib::Client client = ws.client();
        ASSERT_TRUE(test::is_success(test::post_json(client, "/api/settings", {{"allow_docker_integration", allowed}})));
    }

    test::JsonAnswer act(const std::string& path, const std::string& action) {
        return test::post_json(ws.server(), "/api/docker/action", {{"path", path}, {"action", action}});
    }

    // The one terminal started since the last clear, complete with what ran in it.
    std::vector<RecordedStart> docker_runs_of_one_terminal() {
        // Waits for the terminal's start record and expects exactly one; the docker runs made
        // inside it are then picked out of the full record.
        EXPECT_EQ(programs.wait_for("x-terminal-emulator").size(), 1u);
        std::vector<RecordedStart> runs;
        for (RecordedStart& start : programs.all())
            if (start.program == "docker") runs.push_back(std::move(start));
        // Clearing here means the next call counts only the terminal of the next request.
        programs.clear();
        return runs;
    }
};

TEST_F(ComposeAction, RunsTheComposeCommandInTheFolderExactlyAsSent) {
    allow_docker(true);
    // Blanks, quotes, a dollar sign, backticks, $( ), quote-breaking text, a backslash and
    // non-ASCII; if any name were run by a shell instead of used as a folder, "touch injected"
    // would leave a file.
    const std::string names[] = {"my app", "say \"hi\"", "it's", "$HOME", "cost $5 `touch injected`",
                                 "$(touch injected)", "'; touch injected; '", "back\\slash", "日本語"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fs::path folder = ws / name;
        fs::create_directories(folder);
        test::JsonAnswer answer = act(folder.string(), "up");
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, (ordered_json{{"status", "success"}}));
        std::vector<RecordedStart> runs = docker_runs_of_one_terminal();
        ASSERT_EQ(runs.size(), 1u);
        // docker's working folder equals the requested folder, so the cd in the terminal reached
        // it unchanged.
        EXPECT_EQ(runs[0].working_dir, folder.string());
        EXPECT_EQ(runs[0].arguments, COMPOSE_UP);
    }
    // Searched under the workspace and under the folder holding the recording bin, where an
    // injected command's working folder would most likely be.
    EXPECT_EQ(test::entries_named(ws.base(), "injected"), std::vector<fs::path>{});
    EXPECT_EQ(test::entries_named(fs::path(programs.bin()).parent_path(), "injected"), std::vector<fs::path>{});
}

// Any action but exactly "up" takes the project down: "UP", "" and "restart" all give
// COMPOSE_DOWN.
TEST_F(ComposeAction, OnlyExactlyUpBringsTheProjectUp) {
    allow_docker(true);
    fs::path folder = ws / "proj";
    fs::create_directories(folder);
    struct Case {
        std::string action;
        std::vector<std::string> arguments;
    } cases[] = {{"up", COMPOSE_UP}, {"down", COMPOSE_DOWN}, {"UP", COMPOSE_DOWN}, {"", COMPOSE_DOWN},
                 {"restart", COMPOSE_DOWN}};
    for (const Case& c : cases) {
        EXPECT_EQ(act(folder.string(), c.action).status, 200) << c.action;
        std::vector<RecordedStart> runs = docker_runs_of_one_terminal();
        ASSERT_EQ(runs.size(), 1u) << c.action;
        EXPECT_EQ(runs[0].arguments, c.arguments) << c.action;
    }
}

// The server does not check the folder; it answers 200 once the terminal starts, and since the cd
// inside fails, docker never runs, giving zero docker runs from one terminal.
TEST_F(ComposeAction, AMissingFolderFailsOnlyInsideTheTerminal) {
    allow_docker(true);
    EXPECT_EQ(act((ws / "missing").string(), "up").status, 200);
    EXPECT_EQ(docker_runs_of_one_terminal().size(), 0u);
}

TEST_F(ComposeAction, IsRefusedWhileTheSwitchIsOffAndStartsNothing) {
    fs::path folder = ws / "proj";
    fs::create_directories(folder);
    // Absent from the settings (no config.ini at all), then stored as "False".
    for (bool stored : {false, true}) {
        if (stored) allow_docker(false);
        test::JsonAnswer answer = act(folder.string(), "up");
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(answer.body, (ordered_json{{"detail", SWITCH_OFF}}));
    }
    allow_docker(true);
    EXPECT_EQ(act(folder.string(), "down").status, 200);
    // Only the start that the switch allowed was ever recorded.
    EXPECT_EQ(docker_runs_of_one_terminal().size(), 1u);
}

// Uses its own server named bare, whose PATH is only the bin folder with the terminal removed, so
// starting the terminal fails.
TEST_F(ComposeAction, ATerminalThatCannotStartIsA500) {
    // PATH holds only the stand-ins, without a terminal: none of the machine's is found.
    fs::remove(fs::path(programs.bin()) / "x-terminal-emulator");
    test::WorkspaceServer bare(test::ServerOptions{.environment = {{"PATH", programs.bin()}}});
    httplib::Client client = bare.client();
    ASSERT_TRUE(test::is_success(test::post_json(client, "/api/settings", {{"allow_docker_integration", true}})));
    test::JsonAnswer answer =
        test::post_json(bare.server(), "/api/docker/action", {{"path", (bare / "proj").string()}, {"action", "up"}});
    EXPECT_EQ(answer.status, 500);
    // The 500 detail is the fixed prefix followed by the start failure's own text.
    EXPECT_EQ(answer.body, (ordered_json{{"detail", "Dockerコマンドの実行に失敗しました: cannot start "
                                                    "'x-terminal-emulator': No such file or directory"}}));
    std::string log = bare.error_log();
    // The same failure is logged with the status, method, path and detail.
    EXPECT_NE(log.find("API Error [500] on POST /api/docker/action - Detail: Dockerコマンドの実行に失敗しました: "),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace orindel
