/*
 * Copies an executable into a program folder, creating the folder and replacing any earlier copy
 * with the same file name.
 */
#include "support/packaged_program.h"

namespace orindel::test {

namespace fs = std::filesystem;

fs::path install_executable(const std::string& executable, const fs::path& program_dir) {
    fs::create_directories(program_dir);
    fs::path target = program_dir / fs::path(executable).filename();
    fs::copy_file(executable, target, fs::copy_options::overwrite_existing);
    return target;
}

}  // namespace orindel::test
