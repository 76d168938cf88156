#pragma once
// A base for API test suites that share one running service: the program's
// folder is "tool" under a fresh temporary root, and each test gets its own
// folder beside it (BASE_DIR is the root).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/workspace_server.h"

namespace orindel::test {

class SharedServerTest : public ::testing::Test {
protected:
    // Call from SetUpTestSuite / TearDownTestSuite of the suite.
    static void start_server(const std::map<std::string, std::string>& environment);
    static void stop_server();

    // A fresh folder beside the program's folder, named after the running test.
    static std::filesystem::path folder();

    static const ServerProcess& server() { return workspace_->server(); }
    static const std::filesystem::path& root() { return workspace_->base(); }

private:
    static WorkspaceServer* workspace_;
};

}  // namespace orindel::test
