#pragma once
// JSON requests to a running ServerProcess.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/server_process.h"

namespace orindel::test {

struct JsonAnswer {
    int status = 0;  // 0 when the request itself failed
    nlohmann::ordered_json body;  // member order kept, so whole answers can be compared
};

// GET with the parameters encoded into the query string.
JsonAnswer get_json(const ServerProcess& server, const std::string& path, const httplib::Params& params = {});
JsonAnswer post_json(const ServerProcess& server, const std::string& path, const nlohmann::json& body);

}  // namespace orindel::test
