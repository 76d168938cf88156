#include "app/platform/write_signals.h"

namespace orindel {

// Windows raises no signal for either: the failed call returns an error.
void ignore_signals_of_failed_writes() {}

}  // namespace orindel
