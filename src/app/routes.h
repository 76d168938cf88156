#pragma once
#include "app/http/router.h"

namespace orindel {

// Registers "/", "/favicon.ico" and every endpoint of the route table.
void register_routes(Router& router);

}  // namespace orindel
