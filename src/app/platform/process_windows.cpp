// The real launcher on Windows, built on CreateProcessW.
//
// Every start names its program file (lpApplicationName), found on the
// child's PATH with PATHEXT before anything starts, so Windows never searches
// its own folders first. The command line, the environment block and every
// path are UTF-16 (utf16.h). The child inherits only the handles listed in
// its PROC_THREAD_ATTRIBUTE_HANDLE_LIST (its standard input and outputs), so
// the service's sockets and log files stay private even though they may be
// inheritable.
//
// run(): input from NUL, both outputs through pipes, each read to its end by
// a thread of its own so that neither can fill up and stall the child. The
// child starts suspended and is put in a job (kill on job close) before it
// runs, so whatever it starts is in the job too: a time limit ends the whole
// job at once (TerminateJobObject), and closing the job at the end ends
// anything the child left running. No console window is shown.
//
// start(): no job, so the program outlives the request; its standard
// outputs are the service's own (NUL where the service has none), its input
// is NUL. Nothing is left to reap on Windows: the handles are closed.
// With an early-exit watch, the program's error output comes through a pipe
// that this thread reads while it watches (passing it on to the service's
// own error output and keeping the beginning). When the watch is over and the
// pipe is still held, a relay thread of the service passes the rest on until
// the pipe ends, so the program never meets a closed pipe; Windows cannot
// hand the program another error output once it runs.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/platform/environment.h"
#include "app/platform/process.h"
#include "app/platform/process_environment.h"
#include "app/platform/utf16.h"
#include "app/platform/windows_path.h"
#include "app/platform/windows_start.h"

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;
using text::utf8_from_wide;
using text::wide_from_utf8;

// The exit code given to a job that is ended for its time limit.
constexpr UINT TIME_LIMIT_EXIT_CODE = 1;

// How much of the error output an early-exit watch keeps for its message.
constexpr std::size_t WATCH_KEEPS = 2048;

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { close(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void close() {
        if (handle_) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// "%1" in `text` (not "%10" and the like) replaced by `subject`.
std::string with_first_insert(std::string_view text, std::string_view subject) {
    std::string filled;
    for (std::size_t at = 0; at < text.size(); ++at) {
        bool insert = text.compare(at, 2, "%1") == 0 &&
                      (at + 2 == text.size() || text[at + 2] < '0' || text[at + 2] > '9');
        if (!insert) {
            filled += text[at];
            continue;
        }
        filled += subject;
        ++at;
    }
    return filled;
}

// The system's own words for a Windows error code, in UTF-8, without the
// line break FormatMessageW ends them with. Some texts name the file they
// are about by an insert ("%1 is not a valid Win32 application."); it is
// filled with `subject`, the program or target, so that no placeholder
// reaches the user.
std::string system_reason(DWORD code, std::string_view subject) {
    wchar_t* buffer = nullptr;
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string reason = length > 0 ? utf8_from_wide(std::wstring_view(buffer, length)) : std::string();
    ::LocalFree(buffer);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    if (reason.empty()) return "Windows error " + std::to_string(code);
    return with_first_insert(reason, subject);
}

// The errno value that fits a Windows error code.
int error_number_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        case ERROR_EXE_MARKED_INVALID:
            return ENOEXEC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_NO_ASSOCIATION:
            return ENOSYS;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return EIO;
    }
}

std::string program_of(const ProcessSpec& spec) { return spec.argv.empty() ? std::string() : spec.argv[0]; }

[[noreturn]] void fail_start(const ProcessSpec& spec, DWORD code, const std::string& what_failed = {}) {
    const std::string program = program_of(spec);
    throw ProcessStartError(start_failure_message(program, what_failed, system_reason(code, program)),
                            error_number_of(code));
}

// The attributes of `path`, or nothing (with the error code) when it is not there.
std::optional<DWORD> attributes_of(const std::string& path, DWORD& failure) {
    DWORD attributes = ::GetFileAttributesW(wide_from_utf8(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failure = ::GetLastError();
        return std::nullopt;
    }
    return attributes;
}

bool is_file(const std::string& path) {
    DWORD failure = 0;
    std::optional<DWORD> attributes = attributes_of(path, failure);
    return attributes && !(*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The first file among the candidates of `name` (search_path_candidates).
std::optional<std::string> search_for(const std::string& name, const std::string& search,
                                      const std::string& extensions) {
    for (const std::string& candidate : search_path_candidates(SystemName::Windows, name, search, extensions))
        if (is_file(candidate)) return candidate;
    return std::nullopt;
}

std::vector<std::string> own_environment() {
    std::vector<std::string> entries;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) return entries;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1)
        entries.push_back(utf8_from_wide(entry));
    ::FreeEnvironmentStringsW(block);
    return entries;
}

// Each entry ended by a zero, and one more zero after the last.
std::wstring environment_block(const std::vector<std::string>& entries) {
    std::wstring block;
    for (const std::string& entry : entries) {
        block += wide_from_utf8(entry);
        block += L'\0';
    }
    if (entries.empty()) block += L'\0';
    block += L'\0';
    return block;
}

std::string system_folder_file(const char* file) {
    wchar_t folder[MAX_PATH];
    UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return utf8_from_wide(std::wstring_view(folder, length)) + "\\" + file;
}

// The program file for argv[0]: a name without a separator is searched on the
// PATH of the child's environment with its PATHEXT.
std::string find_program(const ProcessSpec& spec, const std::vector<std::string>& environment) {
    const std::string& name = spec.argv[0];
    if (name.empty()) fail_start(spec, ERROR_FILE_NOT_FOUND);
    if (name.find_first_of("\\/") != std::string::npos) return program_path_in(spec.working_dir, name);
    std::string search = environment_value(SystemName::Windows, environment, "PATH").value_or("");
    std::string extensions =
        environment_value(SystemName::Windows, environment, "PATHEXT").value_or(std::string(DEFAULT_PATHEXT));
    std::optional<std::string> found = search_for(name, search, extensions);
    if (!found) fail_start(spec, ERROR_FILE_NOT_FOUND);
    return *found;
}

// A missing working folder, or a file in its place, is reported with the
// folder in the message before anything starts.
void check_working_dir(const ProcessSpec& spec) {
    if (spec.working_dir.empty()) return;
    const std::string what = "working folder '" + spec.working_dir + "'";
    DWORD failure = 0;
    std::optional<DWORD> attributes = attributes_of(spec.working_dir, failure);
    if (!attributes) fail_start(spec, failure, what);
    if (!(*attributes & FILE_ATTRIBUTE_DIRECTORY)) fail_start(spec, ERROR_DIRECTORY, what);
}

SECURITY_ATTRIBUTES inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

struct Pipe {
    Handle read_end;   // stays with the service
    Handle write_end;  // inheritable, for the child
};

Pipe open_pipe(const ProcessSpec& spec) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, &attributes, 0)) fail_start(spec, ::GetLastError());
    Pipe pipe{Handle(read_end), Handle(write_end)};
    ::SetHandleInformation(pipe.read_end.get(), HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

Handle open_null_device(const ProcessSpec& spec, DWORD access) {
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE device = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, OPEN_EXISTING,
                                  0, nullptr);
    if (device == INVALID_HANDLE_VALUE) fail_start(spec, ::GetLastError());
    return Handle(device);
}

// An inheritable copy of the service's own standard handle, or NUL where the
// service has none (a program without a console).
Handle own_standard_handle(const ProcessSpec& spec, DWORD which) {
    HANDLE own = ::GetStdHandle(which);
    HANDLE copy = nullptr;
    if (own && own != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return Handle(copy);
    return open_null_device(spec, which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE);
}

// The child's standard input, output and error.
struct StandardHandles {
    Handle input;
    Handle output;
    Handle error;
};

struct Started {
    Handle process;
    Handle thread;
};

// Starts `spec` with `handles` as the only handles it inherits (the same
// handle may stand for more than one of them). `flags` are added to
// CREATE_UNICODE_ENVIRONMENT and EXTENDED_STARTUPINFO_PRESENT.
Started create_process(const ProcessSpec& spec, const StandardHandles& handles, DWORD flags) {
    if (spec.argv.empty()) fail_start(spec, ERROR_FILE_NOT_FOUND);
    check_working_dir(spec);
    std::vector<std::string> environment = merged_environment(SystemName::Windows, own_environment(), spec.environment);
    WindowsStart start = windows_start_for(spec, find_program(spec, environment), system_folder_file("cmd.exe"));

    std::vector<HANDLE> inherited;
    for (HANDLE handle : {handles.input.get(), handles.output.get(), handles.error.get()})
        if (std::find(inherited.begin(), inherited.end(), handle) == inherited.end()) inherited.push_back(handle);
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> storage(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) fail_start(spec, ::GetLastError());
    struct ListEnd {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListEnd() { ::DeleteProcThreadAttributeList(list); }
    } list_end{list};
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                     inherited.size() * sizeof(HANDLE), nullptr, nullptr))
        fail_start(spec, ::GetLastError());

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = handles.input.get();
    info.StartupInfo.hStdOutput = handles.output.get();
    info.StartupInfo.hStdError = handles.error.get();
    info.lpAttributeList = list;

    std::wstring application = wide_from_utf8(start.application);
    std::wstring command_line = wide_from_utf8(start.command_line);  // CreateProcessW may write to it
    std::wstring environment_text = environment_block(environment);
    std::wstring working_dir = wide_from_utf8(spec.working_dir);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          flags | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                          environment_text.data(), working_dir.empty() ? nullptr : working_dir.c_str(),
                          &info.StartupInfo, &process))
        fail_start(spec, ::GetLastError());
    return {Handle(process.hProcess), Handle(process.hThread)};
}

// A job whose processes all end when its last handle is closed.
Handle job_ending_on_close(const ProcessSpec& spec) {
    Handle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) fail_start(spec, ::GetLastError());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        fail_start(spec, ::GetLastError());
    return job;
}

// Reads a pipe to its end on a thread of its own.
class PipeReader {
public:
    PipeReader(Handle pipe, std::string& sink, std::mutex& mutex, std::condition_variable& changed, int& open)
        : pipe_(std::move(pipe)), thread_([this, &sink, &mutex, &changed, &open] {
              char buffer[65536];
              DWORD got = 0;
              while (::ReadFile(pipe_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
                  sink.append(buffer, got);  // only this thread touches `sink` until it ends
              std::lock_guard lock(mutex);
              --open;
              changed.notify_all();
          }) {}
    ~PipeReader() {
        if (thread_.joinable()) thread_.join();
    }

private:
    Handle pipe_;
    std::thread thread_;
};

void write_all(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0 && handle && handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!::WriteFile(handle, data, static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20)), &written, nullptr) ||
            written == 0)
            return;
        data += written;
        size -= written;
    }
}

// Reads what the pipe holds now, without waiting, passing it on to the
// service's error output and keeping what fits in `kept`. Returns false once
// the pipe has ended.
bool take_available(HANDLE pipe, std::string& kept) {
    while (true) {
        DWORD available = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
        if (available == 0) return true;
        char buffer[4096];
        DWORD got = 0;
        if (!::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0)
            return false;
        write_all(::GetStdHandle(STD_ERROR_HANDLE), buffer, got);
        kept.append(buffer, std::min<std::size_t>(got, WATCH_KEEPS - std::min(kept.size(), WATCH_KEEPS)));
    }
}

// Passes the rest of a watched program's error output on to the service's
// own, on a thread of its own, until the program lets go of the pipe.
void relay_rest(Handle pipe) {
    std::thread([pipe = std::move(pipe)] {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            write_all(::GetStdHandle(STD_ERROR_HANDLE), buffer, got);
    }).detach();
}

// `text` with every %NAME% of a set variable replaced, as the shell does.
std::wstring expanded(const std::wstring& text) {
    DWORD size = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return text;
    std::wstring out(size, L'\0');
    size = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
    out.resize(size > 0 ? size - 1 : 0);
    return out;
}

// What the shell is given to open `target`. The shell replaces %NAME% in the
// file it opens by the variable's value, asked to or not, so that a path
// such as C:\%TEMP%\a.txt would open another file, or none. A path that
// this would change goes as a file URL, which the shell turns back into the
// path without expanding anything; every other path, and an address, goes
// as it is.
std::wstring shell_file_for(const std::string& target) {
    std::wstring file = wide_from_utf8(target);
    if (!windows_path::is_absolute(target) || expanded(file) == file) return file;
    // Each character becomes at most three escaped UTF-8 bytes.
    std::wstring url(9 * file.size() + 16, L'\0');
    DWORD length = static_cast<DWORD>(url.size());
    if (::UrlCreateFromPathW(file.c_str(), url.data(), &length, 0) != S_OK) return file;
    url.resize(length);
    return url;
}

class WindowsProcessLauncher : public ProcessLauncher {
public:
    ProcessResult run(const ProcessSpec& spec) override {
        Pipe out = open_pipe(spec);
        Pipe err = open_pipe(spec);
        StandardHandles handles{open_null_device(spec, GENERIC_READ), std::move(out.write_end),
                                std::move(err.write_end)};
        Handle job = job_ending_on_close(spec);
        std::optional<Clock::time_point> deadline;
        if (spec.time_limit) deadline = Clock::now() + *spec.time_limit;
        Started child = create_process(spec, handles, CREATE_SUSPENDED | CREATE_NO_WINDOW);
        // The child's copies are the only writers left, so each pipe ends
        // when the child and whatever it started let go of it.
        handles = {};
        if (!::AssignProcessToJobObject(job.get(), child.process.get())) {
            DWORD failure = ::GetLastError();
            ::TerminateProcess(child.process.get(), TIME_LIMIT_EXIT_CODE);
            fail_start(spec, failure);
        }
        ::ResumeThread(child.thread.get());

        ProcessResult result;
        {
            std::mutex mutex;
            std::condition_variable changed;
            int open = 2;
            PipeReader out_reader(std::move(out.read_end), result.standard_output, mutex, changed, open);
            PipeReader err_reader(std::move(err.read_end), result.error_output, mutex, changed, open);
            std::unique_lock lock(mutex);
            auto both_ended = [&] { return open == 0; };
            bool ended = true;
            if (deadline)
                ended = changed.wait_until(lock, *deadline, both_ended);
            else
                changed.wait(lock, both_ended);
            lock.unlock();
            if (!ended) {
                ::TerminateJobObject(job.get(), TIME_LIMIT_EXIT_CODE);
                result.timed_out = true;
            }
        }  // the readers end with the pipes
        ::WaitForSingleObject(child.process.get(), INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(child.process.get(), &code);
        result.exit_code = static_cast<int>(code);
        return result;
    }

    void start(const ProcessSpec& spec) override {
        std::optional<Pipe> errors;
        StandardHandles handles{open_null_device(spec, GENERIC_READ), own_standard_handle(spec, STD_OUTPUT_HANDLE),
                                Handle()};
        if (spec.early_exit_watch) {
            errors = open_pipe(spec);
            handles.error = std::move(errors->write_end);
        } else {
            handles.error = own_standard_handle(spec, STD_ERROR_HANDLE);
        }
        Started program = create_process(spec, handles, spec.hide_console_window ? CREATE_NO_WINDOW : 0);
        handles = {};
        if (!errors) return;

        std::string kept;
        bool pipe_open = true;
        bool ended = false;
        const Clock::time_point deadline = Clock::now() + *spec.early_exit_watch;
        while (!ended) {
            if (pipe_open) pipe_open = take_available(errors->read_end.get(), kept);
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            ended = ::WaitForSingleObject(program.process.get(), static_cast<DWORD>(std::min<long long>(left, 10))) ==
                    WAIT_OBJECT_0;
        }
        // What it wrote before it ended is waiting in the pipe.
        if (pipe_open) pipe_open = take_available(errors->read_end.get(), kept);
        if (pipe_open) relay_rest(std::move(errors->read_end));
        DWORD code = 0;
        if (!ended || !::GetExitCodeProcess(program.process.get(), &code) || code == 0) return;
        int exit_code = static_cast<int>(code);
        throw ProgramEndedAtOnce(early_exit_message(spec.argv[0], exit_code, kept), exit_code);
    }

    void open_with_default_action(const std::string& target) override {
        // The shell may hand the target to extensions that need COM on this
        // thread.
        HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        std::wstring file = shell_file_for(target);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = file.c_str();
        info.nShow = SW_SHOWNORMAL;
        BOOL opened = ::ShellExecuteExW(&info);
        DWORD failure = opened ? 0 : ::GetLastError();
        if (SUCCEEDED(com)) ::CoUninitialize();
        if (!opened)
            throw ProcessStartError("cannot open '" + target + "': " + system_reason(failure, target),
                                    error_number_of(failure));
    }
};

}  // namespace

bool program_on_search_path(const std::string& name) {
    if (name.find_first_of("\\/") != std::string::npos) return is_file(name);
    std::string extensions = environment_variable("PATHEXT").value_or("");
    if (extensions.empty()) extensions = DEFAULT_PATHEXT;
    return search_for(name, environment_variable("PATH").value_or(""), extensions).has_value();
}

ProcessLauncher& system_process_launcher() {
    static WindowsProcessLauncher launcher;
    return launcher;
}

}  // namespace orindel
