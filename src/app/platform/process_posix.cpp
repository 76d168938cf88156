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
//
// With an early-exit watch the intermediate stays for the watch: the
// program's error output comes to it through a pipe, is passed on to the
// service's own error output and its beginning kept; when the program ends
// within the watch, its exit code and that beginning are reported through the
// same pipe as the start. A program that still holds the pipe when the
// watch is over gets a relay process of its own that passes the rest on
// until the pipe ends, so the program never meets a closed pipe.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include "app/platform/file_descriptor.h"
#include "app/platform/files.h"
#include "app/platform/process.h"
#include "app/platform/process_environment.h"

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
    throw ProcessStartError(
        start_failure_message(spec.argv.empty() ? std::string() : spec.argv[0], what_failed, error_text(error_number)),
        error_number);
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

std::vector<std::string> own_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

// The first executable regular file among the candidates of `name` on
// `search` (search_path_candidates), relative ones taken from `working_dir`
// when given. EACCES when only files that cannot be executed exist.
std::optional<std::string> search_for(const std::string& name, const std::string& search, const std::string& working_dir,
                                      int& failure) {
    failure = ENOENT;
    for (const std::string& candidate : search_path_candidates(SystemName::Other, name, search, "")) {
        std::string checked = candidate;
        if (candidate[0] != '/' && !working_dir.empty()) checked = working_dir + "/" + candidate;
        if (!files::is_regular_file(checked)) continue;
        if (::access(checked.c_str(), X_OK) == 0) return candidate;
        failure = EACCES;
    }
    return std::nullopt;
}

// The program for a name without "/", searched like execvp does.
std::string find_program(const ProcessSpec& spec, const std::vector<std::string>& environment) {
    const std::string& name = spec.argv[0];
    if (name.empty()) fail_start(spec, ENOENT);
    if (name.find('/') != std::string::npos) return name;
    std::string search = environment_value(SystemName::Other, environment, "PATH").value_or(DEFAULT_SEARCH_PATH);
    int failure = ENOENT;
    // An empty entry is the current folder, which is the child's working folder.
    std::optional<std::string> found = search_for(name, search, spec.working_dir, failure);
    if (!found) fail_start(spec, failure);
    return *found;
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
        environment_ = merged_environment(SystemName::Other, own_environment(), spec.environment);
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

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return status;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return exit_code_of(status);
}

// What the intermediate process tells after an early-exit watch; one write,
// below PIPE_BUF, so it arrives whole.
struct WatchReport {
    int ended = 0;  // 1: the program ended within the watch
    int exit_code = 0;
    int length = 0;  // bytes held in error_output
    char error_output[2048];
};

// Only async-signal-safe calls from here on: these run in the forked
// intermediate process.
long long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Reads once from the error pipe when it has data (waiting up to `wait_ms`),
// passes it on to the service's error output and keeps what fits in
// `report`. Returns false once the pipe has ended.
bool take_error_output(int err_fd, int wait_ms, WatchReport& report) {
    pollfd ready{err_fd, POLLIN, 0};
    int polled = ::poll(&ready, 1, wait_ms);
    if (polled <= 0) return true;
    char buffer[4096];
    ssize_t n = ::read(err_fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    std::size_t room = sizeof report.error_output - static_cast<std::size_t>(report.length);
    std::size_t kept = std::min(room, static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < kept; ++i) report.error_output[report.length + static_cast<int>(i)] = buffer[i];
    report.length += static_cast<int>(kept);
    return true;
}

// The intermediate process's watch of `pid`: reports through `report_fd`,
// leaves a relay behind while the pipe is still held, and ends.
[[noreturn]] void watch_and_report(pid_t pid, int err_fd, int report_fd, long long watch_ms) {
    WatchReport report;
    const long long deadline = monotonic_ms() + watch_ms;
    bool pipe_open = true;
    while (true) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            report.ended = 1;
            report.exit_code = exit_code_of(status);
            // What it wrote before it ended is waiting in the pipe.
            while (pipe_open && report.length < static_cast<int>(sizeof report.error_output)) {
                pollfd ready{err_fd, POLLIN, 0};
                if (::poll(&ready, 1, 0) <= 0) break;
                pipe_open = take_error_output(err_fd, 0, report);
            }
            break;
        }
        long long left = deadline - monotonic_ms();
        if (left <= 0) break;
        int wait_ms = static_cast<int>(std::min(left, 10LL));
        if (pipe_open) pipe_open = take_error_output(err_fd, wait_ms, report);
        else ::poll(nullptr, 0, wait_ms);
    }
    write_all(report_fd, reinterpret_cast<const char*>(&report), sizeof report);
    ::close(report_fd);
    if (pipe_open && ::fork() == 0) {
        char buffer[4096];
        while (true) {
            ssize_t n = ::read(err_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        }
        ::_exit(0);
    }
    ::_exit(0);
}

// Reads exactly `size` bytes unless the pipe ends first; returns how many came.
std::size_t read_exactly(int fd, char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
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
        std::optional<Pipe> errors;
        if (spec.early_exit_watch) {
            errors = open_pipe(spec);
            posix_spawn_file_actions_adddup2(prepared.actions(), errors->write_end.get(), STDERR_FILENO);
        }
        prepared.finish_actions();
        Pipe report = open_pipe(spec);

        pid_t intermediate = ::fork();
        if (intermediate < 0) fail_start(spec, errno);
        if (intermediate == 0) {
            pid_t pid;
            int rc = prepared.spawn(pid);
            write_all(report.write_end.get(), reinterpret_cast<const char*>(&rc), sizeof rc);
            if (rc != 0 || !errors) ::_exit(0);
            ::close(errors->write_end.get());
            watch_and_report(pid, errors->read_end.get(), report.write_end.get(), spec.early_exit_watch->count());
        }
        report.write_end.close();
        // The pipe ends for the intermediate only once no copy of its
        // writing end is left here.
        if (errors) errors->write_end.close();
        int rc = 0;
        std::size_t got = read_exactly(report.read_end.get(), reinterpret_cast<char*>(&rc), sizeof rc);
        if (got < sizeof rc) {
            wait_for(intermediate);
            fail_start(spec, ECHILD);
        }
        if (rc != 0) {
            wait_for(intermediate);
            fail_start(spec, rc);
        }
        if (!errors) {
            wait_for(intermediate);
            return;
        }
        WatchReport watched;
        got = read_exactly(report.read_end.get(), reinterpret_cast<char*>(&watched), sizeof watched);
        wait_for(intermediate);
        // A watch that could not report counts as a start that succeeded.
        if (got < sizeof watched || !watched.ended || watched.exit_code == 0) return;
        std::string_view error_output(watched.error_output, static_cast<std::size_t>(std::clamp(watched.length, 0, 2048)));
        throw ProgramEndedAtOnce(early_exit_message(spec.argv[0], watched.exit_code, error_output), watched.exit_code);
    }
};

}  // namespace

bool program_on_search_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 && files::is_regular_file(name);
    const char* search = std::getenv("PATH");
    int failure = 0;
    return search_for(name, search ? search : DEFAULT_SEARCH_PATH, {}, failure).has_value();
}

ProcessLauncher& system_process_launcher() {
    static PosixProcessLauncher launcher;
    return launcher;
}

}  // namespace orindel
