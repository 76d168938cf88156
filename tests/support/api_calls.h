#pragma once
// Requests to the service as the pages make them, and the checks every API
// test needs on their answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/server_process.h"

namespace orindel::test {

// The answers of the shared path check.
inline const std::string PATH_NOT_FOUND = "対象のファイルまたはフォルダが見つかりません。";
inline const std::string PATH_NOT_A_FILE = "指定されたパスはファイルではありません。";
inline const std::string PATH_NOT_A_FOLDER = "指定されたパスはディレクトリではありません。";

httplib::Result post_json(httplib::Client& client, const std::string& path, const nlohmann::json& body);
httplib::Result get_query(httplib::Client& client, const std::string& path, const httplib::Params& params);

// The answer's body as JSON (null when it is not JSON or there is no answer).
nlohmann::json json_of(const httplib::Result& result);

// "status 400, detail ..." for failure messages, or "no answer".
std::string describe(const httplib::Result& result);

// The answer is the success envelope {"status": "success"} with status 200.
::testing::AssertionResult is_success(const httplib::Result& result);

// The answer is the error envelope with this status and detail text.
::testing::AssertionResult is_error(const httplib::Result& result, int status, const std::string& detail);

// The status and JSON body of an answer, for tests that compare whole answers.
struct JsonAnswer {
    int status = 0;                // 0 when the request itself failed
    nlohmann::ordered_json body;   // member order kept; discarded when not JSON
};

// One request on a fresh connection to `server`.
JsonAnswer get_json(const ServerProcess& server, const std::string& path, const httplib::Params& params = {});
JsonAnswer post_json(const ServerProcess& server, const std::string& path, const nlohmann::json& body);

}  // namespace orindel::test
