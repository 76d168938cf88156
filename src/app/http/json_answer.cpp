#include "app/http/json_answer.h"

namespace orindel {

void send_json(httplib::Response& res, const nlohmann::json& value, int status) {
    res.status = status;
    res.set_content(dump_json(value), "application/json");
}

void send_json(httplib::Response& res, const nlohmann::ordered_json& value, int status) {
    res.status = status;
    res.set_content(dump_json(value), "application/json");
}

void send_success(httplib::Response& res) {
    send_json(res, nlohmann::ordered_json{{"status", "success"}});
}

void send_success(httplib::Response& res, const std::string& message) {
    send_json(res, nlohmann::ordered_json{{"status", "success"}, {"message", message}});
}

}  // namespace orindel
