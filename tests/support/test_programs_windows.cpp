/*
 * Finds process_probe.exe in the folder of the running executable, whose path GetModuleFileNameW
 * gives as UTF-16.
 */
#include <windows.h>

#include "app/platform/utf16.h"
#include "support/test_programs.h"

namespace orindel::test {

std::string process_probe_path() {
    wchar_t own[32768];
    DWORD length = ::GetModuleFileNameW(nullptr, own, 32768);
    std::string path = text::utf8_from_wide(std::wstring_view(own, length));
    // Without any separator find_last_of gives npos, and npos + 1 wraps to 0, leaving just the
    // bare file name.
    return path.substr(0, path.find_last_of("\\/") + 1) + "process_probe.exe";
}

}  // namespace orindel::test
