/*
 * Builds the Windows server in the Linux test process: it reads ORINDEL_WINDOWS_SERVER_EXE, makes
 * options that run that .exe through ORINDEL_WINE_RUN, and writes Linux paths in Wine's Z: form.
 * Each suite that derives from WindowsServerSuite holds one WorkspaceServer, made only when the
 * variable is set. SetUp then skips every test of a suite that has none, so workspace() is never
 * reached through a null pointer.
 */
#include "windows_server/windows_server.h"

#include <algorithm>
#include <cstdlib>

namespace orindel::test {

namespace fs = std::filesystem;

std::optional<std::string> windows_server_exe() {
    const char* named = std::getenv("ORINDEL_WINDOWS_SERVER_EXE");
    // A variable that is set but empty counts as unset.
    if (!named || !*named) return std::nullopt;
    return fs::absolute(named).string();
}

ServerOptions windows_server_options() {
    ServerOptions options;
    options.executable = ORINDEL_WINE_RUN;
    options.arguments = {windows_server_exe().value_or("")};
    // Under the Windows test run wine-run holds a test program's output
    // until it ends; the server's address line must come through at once.
    options.environment["ORINDEL_WINE_RUN_TESTS"] = "";
    return options;
}

std::string windows_path(const fs::path& linux_path) {
    std::string text = windows_path_with_slashes(linux_path);
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string windows_path_with_slashes(const fs::path& linux_path) { return "Z:" + linux_path.string(); }

WorkspaceServer* WindowsServerSuite::workspace_ = nullptr;

void WindowsServerSuite::SetUpTestSuite() {
    // OnFirstUse leaves the process unstarted here, so that tests can place files and config.ini
    // before the first request.
    if (windows_server_exe()) workspace_ = new WorkspaceServer(windows_server_options(), ServerStart::OnFirstUse);
}

void WindowsServerSuite::TearDownTestSuite() {
    delete workspace_;
    workspace_ = nullptr;
}

void WindowsServerSuite::SetUp() {
    if (!workspace_)
        GTEST_SKIP() << "ORINDEL_WINDOWS_SERVER_EXE is not set: it names the Windows build's orindel-server.exe, "
                        "which these tests run under Wine (scripts/test-windows sets it)";
}

}  // namespace orindel::test
