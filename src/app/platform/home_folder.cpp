#include "app/platform/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace orindel {

std::optional<std::string> home_folder_from_environment(SystemName system, const EnvironmentLookup& lookup) {
    auto non_empty = [&](std::string_view name) -> std::optional<std::string> {
        std::optional<std::string> value = lookup(name);
        if (value && value->empty()) return std::nullopt;
        return value;
    };
    if (system != SystemName::Windows) return non_empty("HOME");
    if (auto profile = non_empty("USERPROFILE")) return profile;
    auto drive = non_empty("HOMEDRIVE");
    auto path = non_empty("HOMEPATH");
    if (!path) return std::nullopt;
    return drive.value_or("") + *path;
}

std::string user_home_folder() {
    auto from_environment = home_folder_from_environment(current_system(), [](std::string_view name) {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
    if (from_environment) return *from_environment;
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir)
        return account->pw_dir;
    throw std::runtime_error("the user's home folder is unknown (HOME is not set)");
}

}  // namespace orindel
