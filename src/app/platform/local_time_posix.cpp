/*
 * Converts a moment to local calendar fields with the reentrant localtime_r.
 */
#include "app/platform/local_time.h"

namespace orindel {

std::tm local_calendar_time(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace orindel
