#pragma once
// JSON answers: UTF-8 with non-ASCII written as it is. Text that is not valid
// UTF-8 is replaced (U+FFFD) rather than failing the answer.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace orindel {

std::string dump_json(const nlohmann::json& value);
std::string dump_json(const nlohmann::ordered_json& value);

void send_json(httplib::Response& res, const nlohmann::json& value, int status = 200);
void send_json(httplib::Response& res, const nlohmann::ordered_json& value, int status = 200);

// {"status": "success"} and {"status": "success", "message": ...}
void send_success(httplib::Response& res);
void send_success(httplib::Response& res, const std::string& message);

}  // namespace orindel
