#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// GET /api/git/history?filepath=: the commits that touched a file, newest first.
void git_history(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// GET /api/git-show?filepath=&commit_hash=: a file's whole text at a commit.
void git_show(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
