#pragma once
// The system the program runs on, told apart by the name the platform reports
// ("Windows", "Darwin" or anything else). Per-system command builders take a
// SystemName as input so every branch can be tested on any machine.
#include <string_view>

namespace orindel {

enum class SystemName { Windows, Darwin, Other };

SystemName current_system();
SystemName system_from_platform_name(std::string_view name);

}  // namespace orindel
