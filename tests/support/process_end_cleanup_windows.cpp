// On Windows the folders are removed when the process exits normally or
// through exit(); a test process that is killed leaves them in the Wine
// prefix's temporary folder, which the test run's build folder holds.
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

#include "support/process_end_cleanup.h"

namespace orindel::test {

namespace {

std::mutex folders_mutex;
std::set<std::filesystem::path>& folders() {
    static auto* registered = new std::set<std::filesystem::path>;
    return *registered;
}

void remove_registered_folders() {
    std::lock_guard lock(folders_mutex);
    std::error_code ignored;
    for (const auto& folder : folders()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

void remove_when_this_process_ends(const std::filesystem::path& folder) {
    static const bool registered = [] { return std::atexit(remove_registered_folders) == 0; }();
    (void)registered;
    std::lock_guard lock(folders_mutex);
    folders().insert(folder);
}

void forget_at_process_end(const std::filesystem::path& folder) {
    std::lock_guard lock(folders_mutex);
    folders().erase(folder);
}

}  // namespace orindel::test
