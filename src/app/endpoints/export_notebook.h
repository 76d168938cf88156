#pragma once
#include <string>

#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/export_notebook: writes a project folder's source files as one
// Markdown file into the Downloads folder of the user's home folder.
void api_export_notebook(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
