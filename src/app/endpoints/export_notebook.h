#pragma once
#include <string>

#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/export_notebook: writes a project folder's source files as one
// Markdown file into the user's download folder (platform/download_folder.h,
// created when missing). The answer's message names the written file's whole
// path, which the added member "path" holds as well.
void api_export_notebook(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
