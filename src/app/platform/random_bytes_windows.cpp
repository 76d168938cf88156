/*
 * Fills the whole buffer in one call to the system-preferred generator, and turns any nonzero
 * status into the same runtime_error.
 */
#include "app/platform/random_bytes.h"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

namespace orindel {

void fill_random_bytes(unsigned char* bytes, std::size_t size) {
    if (BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
        throw std::runtime_error("no random source for a secret");
}

}  // namespace orindel
