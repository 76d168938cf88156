#include "support/process_end.h"

namespace orindel::test {

// The Windows tests start no servers, so there is no watcher to tell.
void remove_when_this_process_ends(const std::filesystem::path&) {}
void forget_at_process_end(const std::filesystem::path&) {}

}  // namespace orindel::test
