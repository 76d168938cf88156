// The Windows package (scripts/package-windows) as a user gets it: unpacked
// into a fresh folder on Wine's drive C:, its orindel-server.exe is a
// packaged run (settings and log beside the executable, the pages from the
// package), and its orindel.exe, which finds no Edge web view under Wine,
// hands the start address to the system's opener (Wine passes it on to
// xdg-open, recorded here) and keeps serving until it is ended. The zip is
// named by ORINDEL_WINDOWS_PACKAGE, the Wine prefix by ORINDEL_WINE_PREFIX.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/api_calls.h"
#include "support/process_end_cleanup.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "windows_server/windows_server.h"

extern char** environ;

namespace orindel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

class WindowsPackage : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<std::string> zip = variable("ORINDEL_WINDOWS_PACKAGE");
        std::optional<std::string> prefix = variable("ORINDEL_WINE_PREFIX");
        if (!zip || !prefix)
            GTEST_SKIP() << "ORINDEL_WINDOWS_PACKAGE and ORINDEL_WINE_PREFIX name the zip and the Wine prefix "
                            "(scripts/test-windows sets both)";
        // A fresh folder on drive C: of the prefix, the base folder of the
        // unpacked program.
        base = fs::path(*prefix) / "drive_c" / ("orindel-package-test-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        test::remove_when_this_process_ends(base);
        test::RunResult unpacked = test::run_to_end("/usr/bin/python3", {"-m", "zipfile", "-e", *zip, base.string()}, base);
        ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
        program = base / "orindel";
        ASSERT_TRUE(fs::exists(program / "orindel.exe"));
    }

    void TearDown() override {
        if (!base.empty()) fs::remove_all(base);
    }

    fs::path base;
    fs::path program;
};

TEST_F(WindowsPackage, TheUnpackedServiceIsAPackagedRunBesideItsExecutable) {
    // Started from another folder: a packaged run's program folder is the
    // executable's, not the working folder.
    test::TempDir elsewhere;
    test::ServerOptions options = test::windows_server_options();
    options.arguments = {(program / "orindel-server.exe").string()};
    options.working_dir = elsewhere.path();
    test::ServerProcess server(options);
    auto client = server.client();

    auto page = client.Get("/?token=" + server.token());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<html"), std::string::npos);
    auto script = client.Get("/static/lib/vs/loader.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);

    test::JsonAnswer init = test::get_json(server, "/api/init_state");
    EXPECT_EQ(init.status, 200);
    // The folder above the program's is where a packaged run starts.
    EXPECT_EQ(init.body.value("target_dir", ""), "C:/" + base.filename().string());

    ASSERT_TRUE(test::is_success(test::post_json(client, "/api/settings", {{"ai_provider", "openai"}})));
    EXPECT_TRUE(fs::exists(program / "config.ini"));
    EXPECT_FALSE(fs::exists(elsewhere / "config.ini"));
    httplib::Client anonymous("127.0.0.1", server.port());
    anonymous.Get("/api/settings");
    EXPECT_TRUE(fs::exists(program / "error.log"));
    EXPECT_FALSE(fs::exists(elsewhere / "error.log"));
}

// orindel.exe under Wine: the fallback route, observed through a recording
// xdg-open first on the Linux search path that Wine's opener uses.
TEST_F(WindowsPackage, WithoutAWebViewTheDesktopProgramOpensTheStartAddressInTheBrowser) {
    test::TempDir recorder;
    const fs::path record = recorder / "opened.txt";
    {
        std::ofstream script(recorder / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
    }
    fs::permissions(recorder / "xdg-open", fs::perms::owner_all);

    std::vector<std::string> environment_text;
    for (char** entry = environ; *entry; ++entry) {
        std::string item = *entry;
        if (item.starts_with("PATH=")) item = "PATH=" + recorder.str() + ":" + item.substr(5);
        if (item.starts_with("ORINDEL_WINE_RUN_TESTS=")) continue;
        environment_text.push_back(item);
    }
    std::vector<char*> environment;
    for (std::string& item : environment_text) environment.push_back(item.data());
    environment.push_back(nullptr);
    std::string wine_run = ORINDEL_WINE_RUN;
    std::string desktop = (program / "orindel.exe").string();
    char* argv[] = {wine_run.data(), desktop.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, wine_run.c_str(), nullptr, nullptr, argv, environment.data()), 0);

    // The opener is reached once the service listens; a hang only ends the wait.
    std::string address;
    for (auto waited = 0ms; waited < 60s && address.empty(); waited += 100ms) {
        std::this_thread::sleep_for(100ms);
        std::ifstream opened(record);
        std::getline(opened, address);
    }
    ASSERT_TRUE(address.starts_with("http://127.0.0.1:")) << "the opener got: '" << address << "'";
    ASSERT_NE(address.find("/?token="), std::string::npos) << address;

    httplib::Client client("127.0.0.1", std::stoi(address.substr(17)));
    auto page = client.Get(address.substr(address.find("/?token=")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);

    // Still serving, until it is told to end.
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
    ::kill(child, SIGTERM);
    EXPECT_EQ(::waitpid(child, &status, 0), child);
}

}  // namespace
}  // namespace orindel
