/*
 * Asks uname once per process and keeps the answer in a function-local static; a failing uname
 * counts as Other.
 */
#include "app/platform/system_name.h"

#include <sys/utsname.h>

namespace orindel {

SystemName current_system() {
    static const SystemName system = [] {
        utsname info{};
        if (uname(&info) != 0) return SystemName::Other;
        return system_from_platform_name(info.sysname);
    }();
    return system;
}

}  // namespace orindel
