#pragma once
// JSON answers, in the text of dump_json (platform/json_text.h): UTF-8 with
// non-ASCII written as it is, invalid UTF-8 replaced rather than failing the
// answer.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/platform/json_text.h"

namespace orindel {

void send_json(httplib::Response& res, const nlohmann::json& value, int status = 200);
void send_json(httplib::Response& res, const nlohmann::ordered_json& value, int status = 200);

// An answer whose JSON text is already written (see platform/json_text.h),
// handed over without a copy.
void send_json_text(httplib::Response& res, std::string text, int status = 200);

// {"status": "success"} and {"status": "success", "message": ...}
void send_success(httplib::Response& res);
void send_success(httplib::Response& res, const std::string& message);

}  // namespace orindel
