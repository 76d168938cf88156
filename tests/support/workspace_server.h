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

// When the server starts: with the folders, or at its first use, so that a
// test can first put files and settings into the folders.
enum class ServerStart { Now, OnFirstUse };

class WorkspaceServer {
public:
    // `options.working_dir` is set to the tool folder. The folders are open to
    // every user, so a server started as another user can work in them.
    explicit WorkspaceServer(ServerOptions options = {}, ServerStart when = ServerStart::Now);
    explicit WorkspaceServer(ServerStart when) : WorkspaceServer(ServerOptions{}, when) {}

    const std::filesystem::path& base() const { return root_.path(); }
    std::filesystem::path operator/(std::string_view relative) const { return root_.path() / relative; }
    // The program's folder: config.ini, error.log and the model lists are here.
    std::filesystem::path tool() const { return root_.path() / "tool"; }

    // The running server, started now if it is not running yet.
    ServerProcess& server();
    // The server already running (std::logic_error when there is none).
    const ServerProcess& server() const;
    httplib::Client client() { return server().client(); }
    std::string error_log() const { return read_file(tool() / "error.log"); }
    bool error_log_exists() const { return std::filesystem::exists(tool() / "error.log"); }

    // The options of the next start, to be changed before it.
    ServerOptions& options() { return options_; }

    // Ends the server; the next use starts a fresh one in the same folders.
    void stop();

private:
    TempDir root_;
    ServerOptions options_;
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
