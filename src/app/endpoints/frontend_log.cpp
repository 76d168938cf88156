#include "app/endpoints/frontend_log.h"

#include "app/platform/error_log.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"

namespace orindel {

std::string frontend_error_message(const ErrorLogPayload& report) {
    // The page's texts cannot start lines of their own, except the stack in
    // error_str, which is written over as many lines as it holds.
    return "[Frontend JS Error] " + one_line(report.message) + "\n  File: " + one_line(report.source) +
           ", Line: " + std::to_string(report.lineno) + ", Col: " + std::to_string(report.colno) +
           "\n  Trace: " + report.error_str + "\n";
}

void log_frontend_error(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    ErrorLogPayload report = body_as<ErrorLogPayload>(req);
    error_log().error(frontend_error_message(report));
    send_success(res);
}

}  // namespace orindel
