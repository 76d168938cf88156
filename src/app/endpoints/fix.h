#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/fix: merges the AI's rewrite (`CodePayload`) back into the
// original text and answers {"fixed_code": merged text}. Nothing is written
// to disk.
void fix_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
