#include "app/platform/system_name.h"

namespace orindel {

// Matches exactly and case-sensitively on the two known names; any other name maps to Other.
SystemName system_from_platform_name(std::string_view name) {
    if (name == "Windows") return SystemName::Windows;
    if (name == "Darwin") return SystemName::Darwin;
    return SystemName::Other;
}

}  // namespace orindel
