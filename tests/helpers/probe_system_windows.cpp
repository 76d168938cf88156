/*
 * Gives the probe its process id and its arguments, which ignore argc and argv and are split again
 * from the wide command line, each turned into UTF-8.
 */
#include <windows.h>
#include <shellapi.h>

#include "app/platform/utf16.h"
#include "helpers/probe_system.h"

namespace orindel::test {

long current_process_id() { return static_cast<long>(::GetCurrentProcessId()); }

std::vector<std::string> probe_arguments(int, char**) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // When CommandLineToArgvW returns null, the list stays empty.
    for (int i = 0; wide && i < count; ++i) arguments.push_back(text::utf8_from_wide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace orindel::test
