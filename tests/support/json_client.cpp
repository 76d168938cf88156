/*
 * Sends one GET or POST on a fresh client from the ServerProcess and reduces the answer to its
 * status and body. A body that is not JSON parses, with exceptions off, to a discarded value
 * rather than throwing.
 */
#include "support/json_client.h"

namespace orindel::test {

namespace {

JsonAnswer to_answer(const httplib::Result& result) {
    JsonAnswer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.body = nlohmann::ordered_json::parse(result->body, nullptr, false);
    return answer;
}

}  // namespace

JsonAnswer get_json(const ServerProcess& server, const std::string& path, const httplib::Params& params) {
    httplib::Client client = server.client();
    return to_answer(client.Get(path.c_str(), params, httplib::Headers{}));
}

JsonAnswer post_json(const ServerProcess& server, const std::string& path, const nlohmann::json& body) {
    httplib::Client client = server.client();
    return to_answer(client.Post(path.c_str(), body.dump(), "application/json"));
}

}  // namespace orindel::test
