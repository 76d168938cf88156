#pragma once
// A server whose BASE_DIR belongs to the test: a fresh temporary folder whose
// sub-folder "tool" is the program's folder, so projects made beside "tool"
// are reached by their plain relative names.
#include <filesystem>
#include <memory>
#include <string_view>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace orindel::test {

class WorkspaceServer {
public:
    // `options.working_dir` is set to the tool folder. The folders are open to
    // every user, so a server started as another user can work in them.
    explicit WorkspaceServer(ServerOptions options = {});

    const std::filesystem::path& base() const { return root_.path(); }
    std::filesystem::path operator/(std::string_view relative) const { return root_.path() / relative; }
    ServerProcess& server() { return *server_; }
    httplib::Client client() const { return server_->client(); }
    std::string error_log() const { return server_->error_log(); }

private:
    TempDir root_;
    std::unique_ptr<ServerProcess> server_;
};

// Options that start the server as the user nobody (the test must run as
// root), to see what a user who does not own the files can do. The server
// runs from a copy of the executable in the tool folder, which nobody can
// reach wherever the build folder lies.
ServerOptions as_user_nobody();

// Options that start the server with every file it writes limited to
// `max_kib` KiB: a longer write fails part-way with EFBIG, as on a full disk.
// The signal that the system sends then (SIGXFSZ) is left at its default, so
// the service itself must ignore it to live on.
ServerOptions with_file_size_limit(int max_kib);

}  // namespace orindel::test
