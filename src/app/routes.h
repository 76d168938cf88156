#pragma once
#include "app/http/router.h"
#include "app/program_state.h"

namespace orindel {

// Registers the seven container routes, which come first in the route table
// (before the error log and the UI folder are set up), each handed `state`,
// which must outlive the router.
void register_container_routes(Router& router, const ProgramState& state);

// Registers "/", "/favicon.ico" and every other endpoint of the route table,
// each handed `state`.
void register_routes(Router& router, const ProgramState& state);

}  // namespace orindel
