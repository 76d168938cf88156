#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/files: every file of a project folder, for quick open.
void api_project_files(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
