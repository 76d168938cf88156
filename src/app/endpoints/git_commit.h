#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/git/commit: stages a file (or everything under a folder) and
// commits whatever is staged with the user's message.
void api_git_commit(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/git/init: puts a folder (a file stands for its folder) under git
// and stages everything in it, without committing.
void api_git_init(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
