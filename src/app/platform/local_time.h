#pragma once
// Local date and time as the program writes them: "%Y-%m-%d %H:%M:%S"
// (2024-05-01 09:03:07), used by the log entries and the export's time line.
#include <ctime>
#include <string>

namespace orindel {

std::string format_local_time(std::time_t moment);
std::string local_time_now();

}  // namespace orindel
