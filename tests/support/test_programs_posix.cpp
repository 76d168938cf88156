/*
 * Finds process_probe beside the running test binary by reading the /proc/self/exe link.
 */
#include <filesystem>

#include "support/test_programs.h"

namespace orindel::test {

std::string process_probe_path() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "process_probe").string();
}

}  // namespace orindel::test
