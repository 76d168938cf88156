#pragma once
// The permission switches of the settings, checked as an endpoint's first
// step: the store is read at every request, so a change in the settings
// takes effect at once.
#include <string>

#include "app/config_manager.h"
#include "app/http/http_error.h"

namespace orindel {

// Fails the request with 403 when `which` is off; nothing has been done yet.
inline void require_switch_on(const Switch& which) {
    if (!config_manager.switch_on(which))
        throw HttpError(403, "この操作は設定で許可されていません（" + std::string(which.key) + "）。");
}

}  // namespace orindel
