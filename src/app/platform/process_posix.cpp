// The real launcher on POSIX systems, built on posix_spawn.
//
// Everything a child needs (program path, argv, environment, file actions) is
// prepared before anything is spawned, because between fork and exec only
// async-signal-safe calls are allowed in a multi-threaded process.
//
// run(): the child gets /dev/null as input and two pipes as outputs. Both
// pipes are read with poll() until both reach their end, then the child is
// waited for. With a time limit the child is put in its own process group,
// so the kill reaches whatever it started too.
//
// start(): a double start. A forked intermediate process posix_spawns the
// program, reports the result through a pipe and exits at once; we reap the
// intermediate, and the program, now an orphan, is adopted and reaped by the
// system. The program gets its own session, so signals aimed at the
// service's terminal do not reach it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "app/platform/file_descriptor.h"
#include "app/platform/files.h"
#include "app/platform/process.h"

extern char** environ;

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;

// glibc's search path when PATH is not set.
constexpr const char* DEFAULT_SEARCH_PATH = "/bin:/usr/bin";

std::string error_text(int error_number) { return std::generic_category().message(error_number); }

// "cannot start 'git': No such file or directory", with `what_failed`
// (such as the working folder) before the system's text when given.
[[noreturn]] void fail_start(const ProcessSpec& spec, int error_number, const std::string& what_failed = {}) {
    std::string message = "cannot start '" + (spec.argv.empty() ? std::string() : spec.argv[0]) + "': ";
    if (!what_failed.empty()) message += what_failed + ": ";
    throw ProcessStartError(message + error_text(error_number), error_number);
}

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

Pipe open_pipe(const ProcessSpec& spec) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail_start(spec, errno);
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

std::vector<std::string> merged_environment(const std::map<std::string, std::string>& additions) {
    std::vector<std::string> items;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        std::string_view name = text.substr(0, text.find('='));
        if (additions.find(std::string(name)) == additions.end()) items.emplace_back(text);
    }
    for (const auto& [name, value] : additions) items.push_back(name + "=" + value);
    return items;
}

std::optional<std::string> environment_value(const std::vector<std::string>& environment,
                                             std::string_view name) {
    for (const std::string& item : environment)
        if (item.size() > name.size() && item.compare(0, name.size(), name) == 0 && item[name.size()] == '=')
            return item.substr(name.size() + 1);
    return std::nullopt;
}

// The program for a name without "/", searched like execvp does: the first
// executable regular file on PATH; EACCES when only non-executable ones exist.
std::string find_program(const ProcessSpec& spec, const std::vector<std::string>& environment) {
    const std::string& name = spec.argv[0];
    if (name.empty()) fail_start(spec, ENOENT);
    if (name.find('/') != std::string::npos) return name;

    std::string search = environment_value(environment, "PATH").value_or(DEFAULT_SEARCH_PATH);
    int failure = ENOENT;
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string folder = search.substr(start, end - start);
        start = end + 1;
        // An empty entry is the current folder, which is the child's working folder.
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        std::string checked = candidate;
        if (candidate[0] != '/' && !spec.working_dir.empty()) checked = spec.working_dir + "/" + candidate;
        if (!files::is_regular_file(checked)) continue;
        if (::access(checked.c_str(), X_OK) == 0) return candidate;
        failure = EACCES;
    }
    fail_start(spec, failure);
}

// A missing or unusable working folder is reported before anything starts,
// with the folder in the message.
void check_working_dir(const ProcessSpec& spec) {
    if (spec.working_dir.empty()) return;
    struct stat info {};
    const std::string what = "working folder '" + spec.working_dir + "'";
    if (::stat(spec.working_dir.c_str(), &info) != 0) fail_start(spec, errno, what);
    if (!S_ISDIR(info.st_mode)) fail_start(spec, ENOTDIR, what);
}

std::vector<char*> pointers_to(std::vector<std::string>& items) {
    std::vector<char*> pointers;
    pointers.reserve(items.size() + 1);
    for (std::string& item : items) pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program, its arguments and environment, and the spawn settings shared
// by both kinds of start.
class PreparedSpawn {
public:
    PreparedSpawn(const ProcessSpec& spec, bool new_session, bool new_process_group) : spec_(spec) {
        if (spec.argv.empty()) fail_start(spec, ENOENT);
        check_working_dir(spec);
        environment_ = merged_environment(spec.environment);
        program_ = find_program(spec, environment_);
        arguments_ = spec.argv;
        argv_ = pointers_to(arguments_);
        envp_ = pointers_to(environment_);

        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (new_session) flags |= POSIX_SPAWN_SETSID;
        if (new_process_group) flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setflags(&attributes_, flags);
        posix_spawnattr_setpgroup(&attributes_, 0);
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigmask(&attributes_, &mask);
        // The service ignores SIGPIPE and SIGXFSZ; its children get the usual
        // behaviour.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
    }
    ~PreparedSpawn() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    PreparedSpawn(const PreparedSpawn&) = delete;
    PreparedSpawn& operator=(const PreparedSpawn&) = delete;

    posix_spawn_file_actions_t* actions() { return &actions_; }

    // Called last: the working folder, then every descriptor above the
    // standard three closed (the service's sockets are not close-on-exec).
    void finish_actions() {
        if (!spec_.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions_, spec_.working_dir.c_str());
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    }

    // Returns 0 or the error number; async-signal-safe use only.
    int spawn(pid_t& pid) {
        return posix_spawn(&pid, program_.c_str(), &actions_, &attributes_, argv_.data(), envp_.data());
    }

private:
    const ProcessSpec& spec_;
    std::vector<std::string> environment_;
    std::vector<std::string> arguments_;
    std::string program_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return status;
}

// Reads both outputs until both end, or until `deadline`. Returns false when
// the deadline came first.
bool drain(int out_fd, int err_fd, std::string& out, std::string& err,
           std::optional<Clock::time_point> deadline) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_streams = 2;
    char buffer[65536];
    while (open_streams > 0) {
        int wait_ms = -1;
        if (deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) return false;
            wait_ms = static_cast<int>(std::min<long long>(left, 1 << 30));
        }
        int ready = ::poll(fds, 2, wait_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;  // nothing sensible left to read
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open_streams;
                continue;
            }
            sinks[i]->append(buffer, static_cast<std::size_t>(n));
        }
    }
    return true;
}

class PosixProcessLauncher : public ProcessLauncher {
public:
    ProcessResult run(const ProcessSpec& spec) override {
        PreparedSpawn prepared(spec, false, spec.time_limit.has_value());
        Pipe out = open_pipe(spec);
        Pipe err = open_pipe(spec);
        posix_spawn_file_actions_addopen(prepared.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(prepared.actions(), out.write_end.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(prepared.actions(), err.write_end.get(), STDERR_FILENO);
        prepared.finish_actions();

        std::optional<Clock::time_point> deadline;
        if (spec.time_limit) deadline = Clock::now() + *spec.time_limit;
        pid_t pid = -1;
        int rc = prepared.spawn(pid);
        out.write_end.close();
        err.write_end.close();
        if (rc != 0) fail_start(spec, rc);

        ProcessResult result;
        if (!drain(out.read_end.get(), err.read_end.get(), result.standard_output, result.error_output,
                   deadline)) {
            ::kill(-pid, SIGKILL);
            result.timed_out = true;
        }
        out.read_end.close();
        err.read_end.close();
        result.exit_code = wait_for(pid);
        return result;
    }

    void start(const ProcessSpec& spec) override {
        PreparedSpawn prepared(spec, true, false);
        prepared.finish_actions();
        Pipe report = open_pipe(spec);

        pid_t intermediate = ::fork();
        if (intermediate < 0) fail_start(spec, errno);
        if (intermediate == 0) {
            pid_t pid;
            int rc = prepared.spawn(pid);
            ssize_t ignored = ::write(report.write_end.get(), &rc, sizeof rc);
            (void)ignored;
            ::_exit(0);
        }
        report.write_end.close();
        int rc = 0;
        std::size_t got = 0;
        while (got < sizeof rc) {
            ssize_t n = ::read(report.read_end.get(), reinterpret_cast<char*>(&rc) + got, sizeof rc - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        wait_for(intermediate);
        if (got < sizeof rc) fail_start(spec, ECHILD);
        if (rc != 0) fail_start(spec, rc);
    }
};

}  // namespace

ProcessLauncher& system_process_launcher() {
    static PosixProcessLauncher launcher;
    return launcher;
}

}  // namespace orindel
