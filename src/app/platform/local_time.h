#pragma once
// Local date and time as the program writes them: "%Y-%m-%d %H:%M:%S"
// (2024-05-01 09:03:07), used by the log entries and the export's time line.
#include <ctime>
#include <string>

namespace orindel {

// The calendar time of `moment` in the system's local time zone.
std::tm local_calendar_time(std::time_t moment);

std::string format_local_time(std::time_t moment);
std::string local_time_now();

// The same moment for a file name: "%Y%m%d-%H%M%S" (20240501-090307), with
// no character that a file system refuses.
std::string local_time_for_file_name(std::time_t moment);

}  // namespace orindel
