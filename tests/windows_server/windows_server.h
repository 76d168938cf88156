#pragma once
// The Windows build's orindel-server.exe as a child of this Linux test
// program: run under Wine through scripts/wine-run in a program folder of the
// test's, and talked to over loopback HTTP. The .exe is named by the
// environment variable ORINDEL_WINDOWS_SERVER_EXE (scripts/test-windows sets
// it); without it every test is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/server_process.h"
#include "support/workspace_server.h"

namespace orindel::test {

// The .exe named by ORINDEL_WINDOWS_SERVER_EXE, made absolute; nothing when
// the variable is unset or empty.
std::optional<std::string> windows_server_exe();

// Options that start that .exe under Wine (the working folder is the
// caller's to set).
ServerOptions windows_server_options();

// A Linux path as the Windows program names it: Wine's drive Z: is the Linux
// root, so /tmp/x is "Z:\tmp\x" ...
std::string windows_path(const std::filesystem::path& linux_path);
// ... and "Z:/tmp/x" with the forward slashes of the service's answers.
std::string windows_path_with_slashes(const std::filesystem::path& linux_path);

// A base for suites that share one Windows server in a WorkspaceServer
// ("tool" is the program's folder, BASE_DIR its parent), started at its first
// use so that a test can put files and settings in place first.
class WindowsServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Skips the test when no .exe is named.
    void SetUp() override;

    static WorkspaceServer& workspace() { return *workspace_; }
    static const ServerProcess& server() { return workspace_->server(); }

private:
    static WorkspaceServer* workspace_;
};

}  // namespace orindel::test
