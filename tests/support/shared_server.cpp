#include "support/shared_server.h"

namespace orindel::test {

TempDir* SharedServerTest::root_ = nullptr;
ServerProcess* SharedServerTest::server_ = nullptr;

void SharedServerTest::start_server(const std::map<std::string, std::string>& environment) {
    root_ = new TempDir;
    std::filesystem::create_directory(root_->path() / "tool");
    ServerOptions options;
    options.working_dir = root_->path() / "tool";
    options.environment = environment;
    server_ = new ServerProcess(options);
}

void SharedServerTest::stop_server() {
    delete server_;
    server_ = nullptr;
    delete root_;
    root_ = nullptr;
}

std::filesystem::path SharedServerTest::folder() {
    std::filesystem::path path = root_->path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace orindel::test
