#pragma once
// The environment a started program gets: the service's own variables with
// the caller's additions set on top, by the rules of each system, as plain
// code so that both systems' rules are tested on any machine.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/system_name.h"

namespace orindel {

// The name of an entry "NAME=value". A leading "=" belongs to the name:
// Windows keeps each drive's working folder as "=C:=C:\work".
std::string_view environment_entry_name(std::string_view entry);

// The entries of `own` with every variable of `additions` set or replaced.
// Windows: names are compared without regard to letter case (an addition
// "PATH" replaces "Path"), and the entries come sorted by name without regard
// to case, as Windows expects of an environment block. Elsewhere names are
// compared exactly, `own` keeps its order and the additions follow it.
std::vector<std::string> merged_environment(SystemName system, const std::vector<std::string>& own,
                                            const std::map<std::string, std::string>& additions);

// The value of `name` among `entries`, compared as merged_environment()
// compares names on `system`.
std::optional<std::string> environment_value(SystemName system, const std::vector<std::string>& entries,
                                             std::string_view name);

}  // namespace orindel
