/*
 * Formats a moment as local time text in two fixed strftime layouts, one for display and one for
 * file names.
 */
#include "app/platform/local_time.h"

namespace orindel {

namespace {

std::string format_moment(std::time_t moment, const char* format) {
    const std::tm local = local_calendar_time(moment);
    // A four-digit year gives at most 19 characters, well within 32 bytes.
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::string format_local_time(std::time_t moment) { return format_moment(moment, "%Y-%m-%d %H:%M:%S"); }

std::string local_time_for_file_name(std::time_t moment) { return format_moment(moment, "%Y%m%d-%H%M%S"); }

std::string local_time_now() { return format_local_time(std::time(nullptr)); }

}  // namespace orindel
