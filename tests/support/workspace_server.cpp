#include "support/workspace_server.h"

namespace orindel::test {

WorkspaceServer::WorkspaceServer(ServerOptions options) {
    std::filesystem::create_directory(root_.path() / "tool");
    options.working_dir = root_.path() / "tool";
    server_ = std::make_unique<ServerProcess>(std::move(options));
}

ServerOptions with_file_size_limit(int max_kib) {
    ServerOptions options;
    options.executable = "/bin/sh";
    // dash counts ulimit -f in 512-byte blocks.
    options.arguments = {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(max_kib * 2) + " && exec \"$0\"",
                         ORINDEL_SERVER_EXE};
    return options;
}

}  // namespace orindel::test
