#pragma once
// The first step of the endpoints that a permission switch guards.
#include <string>

#include "app/config_manager.h"
#include "app/http/http_error.h"

namespace orindel {

// Answers 403 with `detail` unless the switch is on.
inline void require_switch(const Switch& which, const std::string& detail) {
    if (!config_manager.switch_on(which)) throw HttpError(403, detail);
}

}  // namespace orindel
