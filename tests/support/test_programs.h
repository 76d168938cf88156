#pragma once
// Programs built beside the tests for them to start.
#include <string>

namespace orindel::test {

// The process probe (helpers/process_probe.cpp), found in the folder of the
// running test program.
std::string process_probe_path();

}  // namespace orindel::test
