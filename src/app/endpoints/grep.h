#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/grep: the lines of a folder's source files that hold a keyword.
void api_grep(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
