// git.exe for the Windows server under Wine: a Windows program that has the
// machine's git run with its arguments, in its working folder, and passes on
// git's output, error output and exit code.
//
// Wine starts a Linux program that a Windows program names (through a file
// named *.exe), but hands back no handle of it, so its end cannot be waited
// for nor its exit code read, and gives it none of the starter's pipes. So
// this program and the Linux side beside it ("git-unix.exe", a script) meet
// through files named by this call's number in the folder "calls" beside
// this program: this program writes the arguments, as Git for Windows's
// runtime reads them from the command line (CommandLineToArgvW), UTF-8, each
// ended by a NUL, to NUMBER.args; the script runs git with them, its outputs
// going to NUMBER.out and NUMBER.err, and, when git has ended, renames its
// exit code into NUMBER.status, which this program waits for.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

bool write_whole_file(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    ::CloseHandle(file);
    return ok;
}

// Reads the whole of `path` into `bytes`; false when the file is not there (yet).
bool read_whole_file(const std::wstring& path, std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD got = 0;
    bytes.clear();
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return true;
}

// Writes the file's bytes, if it is there, to one of this program's own outputs.
void pass_on(const std::wstring& path, DWORD which) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) return;
    HANDLE output = ::GetStdHandle(which);
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!::WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

int fail(const char* what) {
    std::fprintf(stderr, "git forwarder: %s (error %lu)\n", what, ::GetLastError());
    return 127;
}

}  // namespace

int wmain() {
    wchar_t self[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return fail("cannot name its own folder");
    std::wstring folder(self, length);
    folder.erase(folder.rfind(L'\\'));

    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!arguments) return fail("cannot read its command line");
    std::string list;
    for (int i = 1; i < count; ++i) list += utf8(arguments[i]) + '\0';
    ::LocalFree(arguments);

    const std::wstring number = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64());
    const std::wstring call = folder + L"\\calls\\" + number;
    ::CreateDirectoryW((folder + L"\\calls").c_str(), nullptr);
    if (!write_whole_file(call + L".args", list)) return fail("cannot write the arguments");

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    const std::wstring script = folder + L"\\git-unix.exe";
    std::wstring command_line = L"git-unix.exe " + number;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(script.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        return fail("cannot start git-unix.exe");
    if (started.hProcess) ::CloseHandle(started.hProcess);
    if (started.hThread) ::CloseHandle(started.hThread);

    // No time limit: the server runs git without one either.
    std::string status;
    while (!read_whole_file(call + L".status", status)) ::Sleep(2);
    pass_on(call + L".out", STD_OUTPUT_HANDLE);
    pass_on(call + L".err", STD_ERROR_HANDLE);
    for (const wchar_t* end : {L".args", L".out", L".err", L".status"}) ::DeleteFileW((call + end).c_str());
    return std::atoi(status.c_str());
}
