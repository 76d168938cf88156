/*
 * Reads the home folder from the user database entry for the process's real user ID; an empty
 * entry gives nothing.
 */
#include <pwd.h>
#include <unistd.h>

#include "app/platform/home_folder.h"

namespace orindel {

std::optional<std::string> account_home_folder() {
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir && *account->pw_dir)
        return std::string(account->pw_dir);
    return std::nullopt;
}

}  // namespace orindel
