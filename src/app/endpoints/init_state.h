#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/init_state: the folder the pages show first and the file they open.
void api_init_state(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
