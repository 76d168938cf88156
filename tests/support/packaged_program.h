#pragma once
// A packaged run in a temporary folder: the executable copied into
// `program_dir` with an app/static of the test's choosing beside it.
#include <filesystem>
#include <string>

namespace orindel::test {

// Copies `executable` into `program_dir` (created) and returns the copy's path.
std::filesystem::path install_executable(const std::string& executable,
                                         const std::filesystem::path& program_dir);

}  // namespace orindel::test
