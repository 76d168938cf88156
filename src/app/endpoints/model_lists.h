#pragma once
#include "app/http/router.h"

namespace orindel {

// GET /api/gemini_models and /api/openai_models: the JSON value of the model
// list file (normally an array of model entries), or the built-in list.
void get_gemini_models(const httplib::Request& req, httplib::Response& res);
void get_openai_models(const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
