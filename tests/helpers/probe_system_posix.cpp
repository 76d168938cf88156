/*
 * Gives the probe its process id from getpid and its arguments exactly as main received them.
 */
#include <unistd.h>

#include "helpers/probe_system.h"

namespace orindel::test {

long current_process_id() { return static_cast<long>(::getpid()); }

std::vector<std::string> probe_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace orindel::test
