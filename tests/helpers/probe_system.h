#pragma once
// What the process probe needs from its system: its own process id and its
// arguments in UTF-8 (Windows: read from the UTF-16 command line, so that
// text outside the ANSI code page arrives whole).
#include <string>
#include <vector>

namespace orindel::test {

long current_process_id();
std::vector<std::string> probe_arguments(int argc, char** argv);

}  // namespace orindel::test
