#include "app/platform/local_time.h"

namespace orindel {

std::string format_local_time(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string local_time_now() { return format_local_time(std::time(nullptr)); }

}  // namespace orindel
