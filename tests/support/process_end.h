#pragma once
// Folders a test makes are removed by a watcher process should the test
// process die without unwinding (server_process.cpp on POSIX; on Windows
// nothing watches, and a folder so left stays in the temporary folder).
#include <filesystem>

namespace orindel::test {

void remove_when_this_process_ends(const std::filesystem::path& folder);
void forget_at_process_end(const std::filesystem::path& folder);

}  // namespace orindel::test
