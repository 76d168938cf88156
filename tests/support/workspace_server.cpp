#include "support/workspace_server.h"

namespace orindel::test {

WorkspaceServer::WorkspaceServer(ServerOptions options) {
    namespace fs = std::filesystem;
    fs::create_directory(root_.path() / "tool");
    fs::permissions(root_.path(), fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(root_.path() / "tool", fs::perms::all);
    options.working_dir = root_.path() / "tool";
    server_ = std::make_unique<ServerProcess>(std::move(options));
}

ServerOptions as_user_nobody() {
    ServerOptions options;
    options.executable = "/usr/bin/setpriv";
    options.arguments = {"--reuid=nobody", "--regid=nogroup", "--clear-groups", ORINDEL_SERVER_EXE};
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
