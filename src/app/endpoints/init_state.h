#pragma once
#include "app/http/router.h"

namespace orindel {

// GET /api/init_state: the folder the pages show first and the file they open.
void api_init_state(const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
