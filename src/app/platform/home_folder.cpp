/*
 * Finds the user's home folder: the environment is read through a lookup passed in, so any
 * system's rules can be tried on a given environment, and the account's record serves when the
 * environment names none.
 */
#include "app/platform/home_folder.h"

#include <stdexcept>

#include "app/platform/environment.h"

namespace orindel {

std::optional<std::string> home_folder_from_environment(SystemName system, const EnvironmentLookup& lookup) {
    auto non_empty = [&](std::string_view name) -> std::optional<std::string> {
        std::optional<std::string> value = lookup(name);
        // Empty counts as missing, so an empty HOME falls back to the account's record.
        if (value && value->empty()) return std::nullopt;
        return value;
    };
    if (system != SystemName::Windows) return non_empty("HOME");
    if (auto profile = non_empty("USERPROFILE")) return profile;
    auto drive = non_empty("HOMEDRIVE");
    auto path = non_empty("HOMEPATH");
    if (!path) return std::nullopt;
    // Without HOMEDRIVE, HOMEPATH stands alone; with it, "C:" and "\Users\a" join as "C:\Users\a".
    return drive.value_or("") + *path;
}

std::string user_home_folder() {
    auto from_environment = home_folder_from_environment(current_system(), environment_variable);
    if (from_environment) return *from_environment;
    if (auto from_account = account_home_folder()) return *from_account;
    throw std::runtime_error("the user's home folder is unknown (HOME is not set)");
}

}  // namespace orindel
