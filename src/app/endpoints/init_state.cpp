/*
 * Answers the folder and file the pages start with, computed on every request from the startup
 * target, run kind, tool folder and base folder kept in the program state.
 */
#include "app/endpoints/init_state.h"

#include "app/http/json_answer.h"
#include "app/startup.h"

namespace orindel {

void api_init_state(const ProgramState& state, const httplib::Request&, httplib::Response& res) {
    InitState shown = compute_init_state(state.STARTUP_TARGET, state.RUN_KIND, state.TOOL_DIR, state.BASE_DIR);
    send_json(res, nlohmann::ordered_json{{"target_dir", shown.target_dir},
                                          {"open_file", shown.open_file}});
}

}  // namespace orindel
