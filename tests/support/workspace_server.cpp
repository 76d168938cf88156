#include "support/workspace_server.h"

#include "support/packaged_program.h"

namespace orindel::test {

WorkspaceServer::WorkspaceServer(ServerOptions options) {
    namespace fs = std::filesystem;
    fs::create_directory(root_.path() / "tool");
    fs::permissions(root_.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(root_.path() / "tool", fs::perms::all);
    options.working_dir = root_.path() / "tool";
    // Another user may not reach the build folder (a checkout inside a
    // private folder): a copy of the executable in the tool folder is a
    // packaged run with the same program folder (and an empty UI folder).
    if (options.as_user_nobody) {
        options.executable = install_executable(options.executable, options.working_dir).string();
        fs::create_directories(options.working_dir / "app" / "static");
    }
    server_ = std::make_unique<ServerProcess>(std::move(options));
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
