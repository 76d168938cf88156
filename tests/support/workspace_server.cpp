#include "support/workspace_server.h"

#include "support/packaged_program.h"

#include <stdexcept>

namespace orindel::test {

WorkspaceServer::WorkspaceServer(ServerOptions options, ServerStart when) : options_(std::move(options)) {
    namespace fs = std::filesystem;
    fs::create_directory(tool());
    fs::permissions(root_.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(tool(), fs::perms::all);
    options_.working_dir = tool();
    // Another user may not reach the build folder (a checkout inside a
    // private folder): a copy of the executable in the tool folder is a
    // packaged run with the same program folder (and an empty UI folder).
    if (options_.as_user_nobody) {
        options_.executable = install_executable(options_.executable, options_.working_dir).string();
        fs::create_directories(options_.working_dir / "app" / "static");
    }
    if (when == ServerStart::Now) server();
}

ServerProcess& WorkspaceServer::server() {
    if (!server_) server_ = std::make_unique<ServerProcess>(options_);
    return *server_;
}

const ServerProcess& WorkspaceServer::server() const {
    if (!server_) throw std::logic_error("the server of " + root_.str() + " has not started");
    return *server_;
}

void WorkspaceServer::stop() {
    if (server_) server_->stop();
    server_.reset();
}

ServerOptions as_user_nobody() {
    ServerOptions options;
    options.as_user_nobody = true;
    return options;
}

ServerOptions with_file_size_limit(int max_kib) {
    ServerOptions options;
    options.executable = "/bin/sh";
    // dash counts ulimit -f in 512-byte blocks.
    options.arguments = {"-c", "ulimit -f " + std::to_string(max_kib * 2) + " && exec \"$0\"",
                         ORINDEL_SERVER_EXE};
    return options;
}

}  // namespace orindel::test
