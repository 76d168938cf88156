#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace orindel::test {

namespace {

std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides,
                                           const std::vector<std::string>& path_prepend) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        size_t eq = text.find('=');
        if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [key, value] : overrides) values[key] = value;
    if (!path_prepend.empty()) {
        std::string path;
        for (const std::string& folder : path_prepend) path += folder + ":";
        values["PATH"] = path + values["PATH"];
    }
    std::vector<std::string> list;
    for (const auto& [key, value] : values) list.push_back(key + "=" + value);
    return list;
}

std::vector<char*> as_argv(std::vector<std::string>& items) {
    std::vector<char*> pointers;
    for (std::string& item : items) pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

struct Spawned {
    pid_t pid;
    int out_fd;
    int err_fd;
};

Spawned spawn(const std::string& executable, const std::vector<std::string>& arguments,
              const std::filesystem::path& working_dir, std::vector<std::string> environment,
              bool capture_stderr) {
    int out_pipe[2];
    int err_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (capture_stderr && pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    if (capture_stderr) posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());

    std::vector<std::string> argv_items{executable};
    argv_items.insert(argv_items.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = as_argv(argv_items);
    std::vector<char*> envp = as_argv(environment);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    if (capture_stderr) close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        if (capture_stderr) close(err_pipe[0]);
        throw std::runtime_error("cannot start " + executable + ": " + std::strerror(rc));
    }
    return {pid, out_pipe[0], err_pipe[0]};
}

}  // namespace

ServerProcess::ServerProcess(ServerOptions options) : options_(std::move(options)) {
    Spawned child = spawn(options_.executable, options_.arguments, options_.working_dir,
                          child_environment(options_.environment, options_.path_prepend), false);
    pid_ = child.pid;
    stdout_fd_ = child.out_fd;

    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{stdout_fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        ssize_t n = read(stdout_fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    size_t newline = line.find('\n');
    const std::string prefix = "http://127.0.0.1:";
    const std::string token_mark = "/?token=";
    size_t token_at = line.find(token_mark);
    if (newline == std::string::npos || line.rfind(prefix, 0) != 0 || token_at > newline) {
        stop();
        throw std::runtime_error("orindel-server did not print its address; got: " + line);
    }
    address_ = line.substr(0, newline);
    port_ = std::stoi(address_.substr(prefix.size()));
    token_ = address_.substr(token_at + token_mark.size());
}

ServerProcess::~ServerProcess() { stop(); }

int ServerProcess::stop() {
    int status = 0;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (stdout_fd_ >= 0) {
        close(stdout_fd_);
        stdout_fd_ = -1;
    }
    return status;
}

httplib::Client ServerProcess::client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(60));
    client.set_connection_timeout(std::chrono::seconds(10));
    client.set_bearer_token_auth(token_.c_str());
    return client;
}

std::string ServerProcess::error_log() const { return read_file(options_.working_dir / "error.log"); }

bool ServerProcess::error_log_exists() const {
    return std::filesystem::exists(options_.working_dir / "error.log");
}

RunResult run_to_end(const std::string& executable, const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_dir,
                     const std::map<std::string, std::string>& environment,
                     std::chrono::seconds limit) {
    Spawned child = spawn(executable, arguments, working_dir, child_environment(environment, {}), true);
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    int open_streams = 2;
    while (open_streams > 0 && std::chrono::steady_clock::now() < deadline) {
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_streams;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
        }
    }
    for (pollfd& pfd : fds)
        if (pfd.fd >= 0) close(pfd.fd);
    int status = 0;
    if (open_streams > 0) kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

}  // namespace orindel::test
