/*
 * Keeps one WorkspaceServer in a static pointer for a whole suite: start_server makes it,
 * stop_server deletes it, and folder() makes a per-test folder under its base.
 */
#include "support/shared_server.h"

namespace orindel::test {

WorkspaceServer* SharedServerTest::workspace_ = nullptr;

void SharedServerTest::start_server(const std::map<std::string, std::string>& environment) {
    workspace_ = new WorkspaceServer(ServerOptions{.environment = environment});
}

void SharedServerTest::stop_server() {
    delete workspace_;
    workspace_ = nullptr;
}

std::filesystem::path SharedServerTest::folder() {
    // The folder is named by the test's own name only, without its suite, so two suites with a
    // same-named test share one folder.
    std::filesystem::path path = root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace orindel::test
