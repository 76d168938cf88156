#pragma once
#include <string>

#include "app/endpoints/endpoint.h"
#include "app/schemas.h"

namespace orindel {

// The log message of a failure report from the pages.
std::string frontend_error_message(const ErrorLogPayload& report);

// POST /api/log/error: writes the pages' own failures into the error log.
void log_frontend_error(const ProgramState& state, const httplib::Request& req, httplib::Response& res);

}  // namespace orindel
