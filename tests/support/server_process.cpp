/*
 * Starts the server and other programs as children in process groups of their own, and keeps a
 * watcher process that kills those groups and removes registered folders should the test process
 * end first. The watcher is this test program started again through /proc/self/exe with a marker
 * variable; a static initializer turns that copy into the watcher before any test runs. The test
 * side sends "+g", "-g", "+d" and "-d" lines over a socket pair, and the closing of that socket
 * when the test process ends starts the cleanup. ServerProcess reads the address and token from
 * the server's first output line.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

// The environment of this process, copied for the children.
extern char** environ;

namespace orindel::test {

namespace {

// The test program started again as the watcher is told so by this variable.
constexpr const char* WATCHER_VARIABLE = "ORINDEL_TEST_WATCHER";

// The watcher's side: reads "+g PGID", "-g PGID", "+d PATH" and "-d PATH"
// lines until the test process ends (end of input), then cleans up.
[[noreturn]] void run_watcher() {
    // Leave the test's process tree and session, so that whatever ends the
    // test (a time-out killing its tree, Ctrl-C to its group) spares this.
    pid_t child = fork();
    // The first half exits at once so the spawner's waitpid returns; the second half is then no
    // child of the test process.
    if (child != 0) _exit(child < 0 ? 1 : 0);
    // A new session, so signals to the test's process group or session do not reach it.
    setsid();
    // Hold nothing of the test's open: no listening socket, no folder.
    close_range(3, ~0U, 0);
    // Moves to the root so the watcher does not keep the test's working folder in use.
    if (chdir("/") != 0) _exit(1);
    // Ignored so that a stray signal cannot end the watcher before its cleanup.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) signal(signal_number, SIG_IGN);

    std::set<pid_t> groups;
    std::set<std::string> folders;
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of input comes when every copy of the test's socket end is closed, which happens
        // however the test process ends.
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        // Handles every whole line; a partial line stays in pending until the rest arrives.
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            std::string line = pending.substr(0, end);
            // Lines too short for a prefix are skipped, and unknown prefixes match none of the
            // cases.
            if (line.size() < 3) continue;
            std::string value = line.substr(3);
            if (line.starts_with("+g ")) groups.insert(std::atoi(value.c_str()));
            if (line.starts_with("-g ")) groups.erase(std::atoi(value.c_str()));
            if (line.starts_with("+d ")) folders.insert(value);
            if (line.starts_with("-d ")) folders.erase(value);
        }
    }
    // A negative pid sends the signal to the whole group.
    for (pid_t group : groups) kill(-group, SIGKILL);
    // Give the killed processes a moment to let go of their folders.
    for (int wait = 0; wait < 100; ++wait) {
        bool any_left = false;
        // Signal 0 only tests whether the group still exists; the loop waits at most 100 × 20 ms,
        // about 2 seconds.
        for (pid_t group : groups) any_left = any_left || kill(-group, 0) == 0;
        if (!any_left) break;
        usleep(20000);
    }
    for (const std::string& folder : folders) remove_folder_tree(folder);
    _exit(0);
}

// Runs during static initialization, before main, so in the watcher copy no test code ever runs.
[[maybe_unused]] const bool started_as_watcher = [] {
    if (std::getenv(WATCHER_VARIABLE)) run_watcher();
    return false;
}();

// The test process's side: a socket to the watcher, started on first use.
// Returns -1 when the watcher could not be started.
int watcher_socket() {
    // A function-local static: started once, on the first call, and every later call gets the same
    // descriptor, or -1 again when starting failed.
    static const int fd = [] {
        int pair[2];
        // SOCK_CLOEXEC keeps both ends out of programs started later, which would otherwise hold
        // the socket open; dup2 onto stdin gives the watcher a copy without that flag.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> envp;
        for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
        std::string marker = std::string(WATCHER_VARIABLE) + "=1";
        envp.push_back(marker.data());
        envp.push_back(nullptr);
        char name[] = "orindel-test-watcher";
        char* argv[] = {name, nullptr};
        pid_t pid = -1;
        int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // After this only the watcher holds the other end, so its reads end once the test process
        // closes pair[0].
        close(pair[1]);
        if (rc != 0) {
            close(pair[0]);
            return -1;
        }
        waitpid(pid, nullptr, 0);  // the watcher's first half, which leaves at once
        return pair[0];
    }();
    return fd;
}

void tell_watcher(const std::string& line) {
    // Serializes the sends so lines from several threads do not interleave.
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    int fd = watcher_socket();
    // MSG_NOSIGNAL turns a send to a gone watcher into an error instead of SIGPIPE; with no
    // watcher the line is dropped.
    if (fd >= 0) send(fd, line.data(), line.size(), MSG_NOSIGNAL);
}

void kill_group_when_this_process_ends(pid_t group) { tell_watcher("+g " + std::to_string(group) + "\n"); }
void forget_group_at_process_end(pid_t group) { tell_watcher("-g " + std::to_string(group) + "\n"); }

std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides,
                                           const std::vector<std::string>& path_prepend) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        size_t eq = text.find('=');
        if (eq != std::string::npos) values[text.substr(0, eq)] = text.substr(eq + 1);
    }
    // Overrides replace inherited values; prepended folders keep their order, so {"/a","/b"} with
    // PATH "/usr/bin" gives "/a:/b:/usr/bin".
    for (const auto& [key, value] : overrides) values[key] = value;
    if (!path_prepend.empty()) {
        std::string path;
        for (const std::string& folder : path_prepend) path += folder + ":";
        values["PATH"] = path + values["PATH"];
    }
    std::vector<std::string> list;
    // The map gives the list sorted by name.
    for (const auto& [key, value] : values) list.push_back(key + "=" + value);
    return list;
}

// The pointers point into `items`, which must outlive them and stay unchanged.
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
    // O_CLOEXEC keeps the pipe ends out of other children; dup2 gives this child a copy without
    // the flag.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (capture_stderr && pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    if (capture_stderr) posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // posix_spawn_file_actions_addchdir_np is a glibc extension.
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());

    std::vector<std::string> argv_items{executable};
    argv_items.insert(argv_items.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = as_argv(argv_items);
    std::vector<char*> envp = as_argv(environment);

    // A group of its own, which the watcher kills should the test die first.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Process group 0 means a group whose id is the child's pid, so the pid also names the group
    // for the watcher.
    posix_spawnattr_setpgroup(&attributes, 0);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's write ends must be closed so that reads see end of file once the child's side
    // closes.
    close(out_pipe[1]);
    if (capture_stderr) close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        if (capture_stderr) close(err_pipe[0]);
        throw std::runtime_error("cannot start " + executable + ": " + std::strerror(rc));
    }
    // Only a started child is registered with the watcher.
    kill_group_when_this_process_ends(pid);
    // err_fd is -1 when stderr is not captured.
    return {pid, out_pipe[0], err_pipe[0]};
}

}  // namespace

ServerProcess::ServerProcess(ServerOptions options) : options_(std::move(options)) {
    std::string executable = options_.executable;
    std::vector<std::string> arguments = options_.arguments;
    if (options_.as_user_nobody) {
        // setpriv drops to nobody and nogroup, clears supplementary groups, then runs the
        // executable with the remaining arguments.
        arguments.insert(arguments.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", executable});
        executable = "/usr/bin/setpriv";
    }
    Spawned child = spawn(executable, arguments, options_.working_dir,
                          child_environment(options_.environment, options_.path_prepend), false);
    pid_ = child.pid;
    stdout_fd_ = child.out_fd;

    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads until the first line feed; every poll shares one 20-second deadline.
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd pfd{stdout_fd_, POLLIN, 0};
        // Time out, poll error or end of output all stop the loop; the checks below decide.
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
    // Needs a whole line that begins with the prefix and holds the token mark before its line
    // feed.
    if (newline == std::string::npos || line.rfind(prefix, 0) != 0 || token_at > newline) {
        stop();
        throw std::runtime_error("orindel-server did not print its address; got: " + line);
    }
    address_ = line.substr(0, newline);
    // A Windows build under Wine ends its lines with CR LF.
    if (address_.ends_with('\r')) address_.pop_back();
    port_ = std::stoi(address_.substr(prefix.size()));
    token_ = address_.substr(token_at + token_mark.size());
}

ServerProcess::~ServerProcess() { stop(); }

int ServerProcess::stop() {
    int status = 0;
    // Sends SIGTERM, waits for the end, then withdraws the group from the watcher; with pid_ at -1
    // later calls return status 0.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status, 0);
        forget_group_at_process_end(pid_);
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
    // Both pipes are read together, so neither fills while the other is being waited on.
    pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
    int open_streams = 2;
    while (open_streams > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 200 ms poll limit makes the loop check the deadline at least that often.
        if (poll(fds, 2, 200) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is read too, so the read sees end of file and the stream is closed.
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
    // When time ran out with a stream still open, the child (not its group) gets SIGKILL.
    if (open_streams > 0) kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    forget_group_at_process_end(child.pid);
    // A child ended by a signal gives its negated number, such as -9 for SIGKILL.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return result;
}

void remove_when_this_process_ends(const std::filesystem::path& folder) {
    // The watcher removes this folder when the test process ends unless forget_at_process_end()
    // withdraws it first.
    tell_watcher("+d " + folder.string() + "\n");
}

void forget_at_process_end(const std::filesystem::path& folder) { tell_watcher("-d " + folder.string() + "\n"); }

}  // namespace orindel::test
