#pragma once
#include "app/http/router.h"

namespace orindel {

// GET /api/git/history?filepath=: the commits that touched a file, newest first.
void git_history(const httplib::Request& req, httplib::Response& res);

// GET /api/git-show?filepath=&commit_hash=: a file's whole text at a commit.
void git_show(const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
