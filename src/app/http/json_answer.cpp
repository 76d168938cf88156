/*
 * Fills an httplib response with a JSON answer: both JSON kinds are serialized by dump_json, and
 * send_json_text moves the text into the body and sets the status and the media type.
 */
#include "app/http/json_answer.h"

namespace orindel {

void send_json(httplib::Response& res, const nlohmann::json& value, int status) {
    send_json_text(res, dump_json(value), status);
}

void send_json(httplib::Response& res, const nlohmann::ordered_json& value, int status) {
    send_json_text(res, dump_json(value), status);
}

void send_json_text(httplib::Response& res, std::string text, int status) {
    res.status = status;
    res.body = std::move(text);
    // Erasing first means the answer carries exactly one Content-Type, never an earlier one beside
    // the JSON one.
    res.headers.erase("Content-Type");
    res.set_header("Content-Type", "application/json");
}

void send_success(httplib::Response& res) {
    // ordered_json keeps "status" before "message".
    send_json(res, nlohmann::ordered_json{{"status", "success"}});
}

void send_success(httplib::Response& res, const std::string& message) {
    send_json(res, nlohmann::ordered_json{{"status", "success"}, {"message", message}});
}

}  // namespace orindel
