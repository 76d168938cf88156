#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/gemini_models and /api/openai_models: the JSON value of the model
// list file (normally an array of model entries), or the built-in list.
void get_gemini_models(const ProgramState& state, const httplib::Request& req, httplib::Response& res);
void get_openai_models(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
