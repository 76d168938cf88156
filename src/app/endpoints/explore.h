#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/explore?path=: a file's description, or a folder's entries one
// level deep with git change marks.
void explore_path(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
