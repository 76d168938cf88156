#pragma once
// The two failure handlers of the service frame: every HTTP error and every
// other failure that escapes a handler ends here, as the error envelope and
// one entry in the error log.
#include <httplib.h>

#include <exception>
#include <string>

#include "app/http/http_error.h"

namespace orindel {

// "API Error [{status}] on {method} {path} - Detail: {detail}", then
// {"detail": detail} (followed by the added members) with the status.
void http_exception_handler(const httplib::Request& req, httplib::Response& res, int status,
                            const std::string& detail, const AddedMembers& added = {});

// An HttpError goes to http_exception_handler; anything else is logged as
// "Server Error on {method} {path}\n{trace}" and answered 500
// {"detail": "サーバー内部エラー: {message}"}.
void global_exception_handler(const httplib::Request& req, httplib::Response& res,
                              std::exception_ptr failure, const std::string& handler_name);

// The log entry of an unexpected failure, for places that can no longer
// answer (a streamed answer that has begun).
void log_unexpected_failure(const std::string& method, const std::string& path,
                            std::exception_ptr failure, const std::string& handler_name);

// The failure's own message text ("" when it has none).
std::string failure_message(std::exception_ptr failure);

// A trace of the failure: where it was caught, and last its kind, message and
// a line break.
std::string failure_trace(std::exception_ptr failure, const std::string& where);

}  // namespace orindel
