// A stand-in for the programs that the Windows launchers start (cmd.exe, the
// interpreters, VS Code, docker, Docker Desktop, the paint tool): the tests
// of tests/windows_server/ copy it under those names. Each run writes down how
// it was started, exactly as the program receives it, into the folder that
// the variable ORINDEL_STAND_INS names, below "records", one file per run
// made whole at once:
//   the program's own file (GetModuleFileNameW), NUL,
//   its working folder, NUL,
//   its command line (GetCommandLineW), NUL,
//   then each argument as CommandLineToArgvW splits that line, argv[0]
//   included, each followed by NUL;
// all in UTF-8. Then it behaves as the file "behaviour" in that folder says,
// when there is one: "EXIT_CODE PAUSE_MS" on its first line, and a line to
// write to the error output on its second (may be empty).
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/platform/utf16.h"

namespace {

using orindel::text::utf8_from_wide;

std::wstring variable(const wchar_t* name) {
    wchar_t value[32768];
    DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
    return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

std::string module_path() {
    wchar_t path[32768];
    DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
    return utf8_from_wide(std::wstring_view(path, length));
}

std::string working_folder() {
    wchar_t path[32768];
    DWORD length = ::GetCurrentDirectoryW(32768, path);
    return utf8_from_wide(std::wstring_view(path, length));
}

std::string record_text() {
    std::string record = module_path() + '\0' + working_folder() + '\0';
    const wchar_t* line = ::GetCommandLineW();
    record += utf8_from_wide(line) + '\0';
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(line, &count);
    for (int i = 0; arguments && i < count; ++i) record += utf8_from_wide(arguments[i]) + '\0';
    ::LocalFree(arguments);
    return record;
}

// Written under a temporary name and then renamed, so that a reader never
// sees half a record.
bool write_record(const std::wstring& home, const std::string& record) {
    std::wstring name = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64());
    std::wstring part = home + L"\\records\\" + name + L".part";
    HANDLE file = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL wrote = ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(file);
    return wrote && written == record.size() &&
           ::MoveFileExW(part.c_str(), (home + L"\\records\\" + name + L".record").c_str(), 0);
}

}  // namespace

int main() {
    const std::wstring home = variable(L"ORINDEL_STAND_INS");
    if (home.empty() || !write_record(home, record_text())) return 120;

    std::ifstream behaviour(std::filesystem::path(home + L"\\behaviour"), std::ios::binary);
    if (!behaviour) return 0;
    std::string first, error_line;
    std::getline(behaviour, first);
    std::getline(behaviour, error_line);
    int exit_code = 0;
    DWORD pause_ms = 0;
    std::istringstream(first) >> exit_code >> pause_ms;
    if (pause_ms > 0) ::Sleep(pause_ms);
    if (!error_line.empty()) {
        error_line += "\n";
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), error_line.data(), static_cast<DWORD>(error_line.size()),
                    &written, nullptr);
    }
    return exit_code;
}
