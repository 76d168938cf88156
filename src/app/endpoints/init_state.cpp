#include "app/endpoints/init_state.h"

#include "app/http/json_answer.h"
#include "app/locations.h"
#include "app/startup.h"

namespace orindel {

void api_init_state(const httplib::Request&, httplib::Response& res) {
    InitState state = compute_init_state(STARTUP_TARGET, RUN_KIND, TOOL_DIR, BASE_DIR);
    send_json(res, nlohmann::ordered_json{{"target_dir", state.target_dir},
                                          {"open_file", state.open_file}});
}

}  // namespace orindel
