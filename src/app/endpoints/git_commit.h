#pragma once
#include "app/endpoints/endpoint.h"

namespace orindel {

// POST /api/git/commit: stages a file (or everything under a folder) and
// commits whatever is staged with the user's message. A refused commit
// answers 400 with git's own reason in the added member "git_output", and
// writes that reason to the log.
void api_git_commit(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// GET /api/git/staged?path=: what a commit of the path would take, asked
// before it and after a refused one: {"staged": [...], "to_stage": [...]},
// paths relative to the repository's top folder; 400 "Git管理外です。"
// outside a repository. Changes nothing.
void git_staged(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

// POST /api/git/init: puts a folder (a file stands for its folder) under git
// and stages everything in it, without committing.
void api_git_init(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
