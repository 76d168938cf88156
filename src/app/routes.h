#pragma once
#include "app/http/router.h"
#include "app/program_state.h"

namespace orindel {

// Registers "/", "/favicon.ico" and every endpoint of the route table, each
// handed `state`, which must outlive the router.
void register_routes(Router& router, const ProgramState& state);

}  // namespace orindel
