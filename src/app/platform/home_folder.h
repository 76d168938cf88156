#pragma once
// The user's home folder: the user profile folder on Windows, $HOME elsewhere.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/system_name.h"

namespace orindel {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The home folder that the environment names on `system`: USERPROFILE (or
// HOMEDRIVE joined with HOMEPATH) on Windows, HOME elsewhere. Nothing when the
// variables are missing or empty.
std::optional<std::string> home_folder_from_environment(SystemName system, const EnvironmentLookup& lookup);

// The account's own home folder as the system records it (the user database;
// the profile folder on Windows), or nothing.
std::optional<std::string> account_home_folder();

// This process's home folder; without HOME, the account's folder from the
// user database. Throws std::runtime_error when neither names one.
std::string user_home_folder();

}  // namespace orindel
