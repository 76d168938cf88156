#pragma once
// Folders a test made, removed even when the test process ends without
// unwinding (a crash, a kill, a failed assertion that aborts). On POSIX
// systems a watcher process of the test's own, outside its process tree and
// session, waits for it to end, then kills the process groups of the
// children still running (server_process.h) and removes the folders still
// registered.
#include <filesystem>

namespace orindel::test {

void remove_when_this_process_ends(const std::filesystem::path& folder);
// The folder is gone already: no need to remove it at the end.
void forget_at_process_end(const std::filesystem::path& folder);

}  // namespace orindel::test
