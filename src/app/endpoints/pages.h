#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /: the start page "index.html" of the UI folder.
void read_root(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// GET /favicon.ico: an empty icon, so the web view's automatic request leaves
// no error behind.
void favicon(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
