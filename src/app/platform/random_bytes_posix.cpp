/*
 * Fills the buffer from getrandom in a loop, because one call may return fewer bytes than were
 * asked for.
 */
#include "app/platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace orindel {

void fill_random_bytes(unsigned char* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
        if (got < 0) {
            // An interrupted call filled nothing, so it is simply asked again.
            if (errno == EINTR) continue;
            throw std::runtime_error("no random source for a secret");
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace orindel
