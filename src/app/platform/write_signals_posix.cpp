/*
 * Ignores SIGPIPE and SIGXFSZ, so failed writes return errors instead of ending the process.
 */
#include "app/platform/write_signals.h"

#include <csignal>

namespace orindel {

void ignore_signals_of_failed_writes() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace orindel
