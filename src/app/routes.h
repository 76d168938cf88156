#pragma once
#include "app/http/router.h"

namespace orindel {

// Registers the seven container routes, which come first in the route table
// (before the error log and the UI folder are set up).
void register_container_routes(Router& router);

// Registers "/", "/favicon.ico" and every other endpoint of the route table.
void register_routes(Router& router);

}  // namespace orindel
