#pragma once
// The shape of every endpoint: a plain function of the program's state and
// the request, registered in routes.cpp, which hands it the one state built
// at start-up.
//
// How an endpoint answers and fails:
// - its input comes from body_as / query_as (http/request_input.h), which
//   answer 422 with every problem;
// - paths a request names go through verify_target_path / get_safe_path with
//   the state (endpoints/target_path.h, paths.h): 404 and 400 come from there;
// - answers the user is meant to see are thrown as HttpError (http/http_error.h);
// - the work itself runs inside run_or_answer_500 (http/own_failure.h), the
//   one catch-all that logs the failure and answers 500 with the endpoint's
//   fixed message;
// - anything else that escapes is the frame's: logged with its trace and
//   answered 500 "サーバー内部エラー: ...".
#include <httplib.h>

#include "app/program_state.h"

namespace orindel {

using Endpoint = void (*)(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
