#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/git/branch?path=: the branch checked out where a folder (a file
// stands for its folder) lies: {"branch": "main"}, {"branch": "1a2b3c4
// (detached)"} on a detached HEAD, {"branch": null} outside a repository.
void git_branch(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
