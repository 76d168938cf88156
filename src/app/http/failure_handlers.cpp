/*
 * Turns failures that escape a handler into a JSON error answer and one error-log entry.
 * global_exception_handler rethrows the captured failure only to tell an HttpError apart: that
 * goes to http_exception_handler, which logs the "API Error" line and sends the detail envelope,
 * while anything else is logged with a short trace and answered 500. The trace joins failure_kind,
 * the demangled type of the thrown object, with failure_message. Request text (method, path,
 * detail, message) passes through one_line or logged_path before it reaches the log.
 */
#include "app/http/failure_handlers.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/platform/error_log.h"
#include "app/http/http_error.h"
#include "app/http/json_answer.h"

namespace orindel {

namespace {

// __cxa_demangle allocates its result with malloc, so std::free releases it; when demangling fails
// (status not 0), the mangled name is returned unchanged.
std::string demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

// For a std::exception, typeid on the polymorphic reference gives the dynamic type. For any other
// thrown value, __cxa_current_exception_type inside the catch gives its type, so a thrown int
// reads "int".
std::string failure_kind(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return demangle(typeid(error).name());
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : "unknown exception";
    }
}

}  // namespace

std::string failure_message(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        // Only std::exception carries text, so any other thrown value gives "" here and in every
        // caller.
        return "";
    }
}

std::string failure_trace(std::exception_ptr failure, const std::string& where) {
    // For where "save_file" and a std::runtime_error("disk full"), this gives "Traceback
    // (innermost last):\n  in save_file\nstd::runtime_error: disk full\n".
    std::string trace = "Traceback (innermost last):\n  in " + where + "\n";
    trace += failure_kind(failure) + ": " + one_line(failure_message(failure)) + "\n";
    return trace;
}

void http_exception_handler(const httplib::Request& req, httplib::Response& res, int status,
                            const std::string& detail, const AddedMembers& added) {
    error_log().error("API Error [" + std::to_string(status) + "] on " + one_line(req.method) + " " +
                      logged_path(req.path) + " - Detail: " + one_line(detail));
    // An Allow header already set on the response is removed, so the error answer goes out without
    // it.
    res.headers.erase("Allow");
    nlohmann::ordered_json envelope{{"detail", detail}};
    // ordered_json keeps insertion order, so added members follow "detail" in the order given; a
    // member named "detail" would replace its value in place.
    for (const auto& [name, text] : added) envelope[name] = text;
    send_json(res, envelope, status);
}

void log_unexpected_failure(const std::string& method, const std::string& path,
                            std::exception_ptr failure, const std::string& handler_name) {
    error_log().error("Server Error on " + one_line(method) + " " + logged_path(path) + "\n" +
                      failure_trace(failure, handler_name));
}

void global_exception_handler(const httplib::Request& req, httplib::Response& res,
                              std::exception_ptr failure, const std::string& handler_name) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        http_exception_handler(req, res, error.status(), error.detail(), error.added());
        return;
    } catch (...) {
    }
    log_unexpected_failure(req.method, req.path, failure, handler_name);
    // A failure without text leaves nothing after the fixed prefix.
    send_json(res, nlohmann::json{{"detail", "サーバー内部エラー: " + failure_message(failure)}}, 500);
}

}  // namespace orindel
