/*
 * Sends JSON and query requests the way the pages do, and turns the answers into gtest assertions.
 * is_success and is_error compare the parsed body with an exact one-member envelope, and describe
 * supplies the failure text. get_json and post_json open a fresh client from the ServerProcess for
 * each call and reduce the answer to a JsonAnswer.
 */
#include "support/api_calls.h"

namespace orindel::test {

httplib::Result post_json(httplib::Client& client, const std::string& path, const nlohmann::json& body) {
    return client.Post(path.c_str(), body.dump(), "application/json");
}

httplib::Result get_query(httplib::Client& client, const std::string& path, const httplib::Params& params) {
    return client.Get(path.c_str(), params, httplib::Headers{});
}

nlohmann::json json_of(const httplib::Result& result) {
    if (!result) return nullptr;
    // Parsing with exceptions off gives a discarded value for a body that is not JSON, so the
    // envelope comparisons fail instead of throwing.
    return nlohmann::json::parse(result->body, nullptr, false);
}

std::string describe(const httplib::Result& result) {
    if (!result) return "no answer (" + httplib::to_string(result.error()) + ")";
    return "status " + std::to_string(result->status) + ", body " + result->body;
}

::testing::AssertionResult is_success(const httplib::Result& result) {
    // Equality with a one-member object means any extra member, such as a detail beside the
    // status, fails the check.
    if (result && result->status == 200 && json_of(result) == nlohmann::json{{"status", "success"}})
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(result);
}

::testing::AssertionResult is_error(const httplib::Result& result, int status, const std::string& detail) {
    if (result && result->status == status && json_of(result) == nlohmann::json{{"detail", detail}})
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << status << " " << detail << "; got " << describe(result);
}

namespace {

JsonAnswer to_answer(const httplib::Result& result) {
    JsonAnswer answer;
    if (!result) return answer;
    answer.status = result->status;
    // ordered_json keeps member order, so two whole answers compare equal only when their members
    // came in the same order.
    answer.body = nlohmann::ordered_json::parse(result->body, nullptr, false);
    return answer;
}

}  // namespace

JsonAnswer get_json(const ServerProcess& server, const std::string& path, const httplib::Params& params) {
    httplib::Client client = server.client();
    return to_answer(get_query(client, path, params));
}

JsonAnswer post_json(const ServerProcess& server, const std::string& path, const nlohmann::json& body) {
    httplib::Client client = server.client();
    return to_answer(post_json(client, path, body));
}

}  // namespace orindel::test
