/*
 * A Windows build always runs on Windows, so no system call is needed.
 */
#include "app/platform/system_name.h"

namespace orindel {

SystemName current_system() { return SystemName::Windows; }

}  // namespace orindel
