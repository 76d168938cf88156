#include "app/platform/system_name.h"

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

namespace orindel {

SystemName system_from_platform_name(std::string_view name) {
    if (name == "Windows") return SystemName::Windows;
    if (name == "Darwin") return SystemName::Darwin;
    return SystemName::Other;
}

SystemName current_system() {
#if defined(_WIN32)
    return SystemName::Windows;
#else
    static const SystemName system = [] {
        utsname info{};
        if (uname(&info) != 0) return SystemName::Other;
        return system_from_platform_name(info.sysname);
    }();
    return system;
#endif
}

}  // namespace orindel
