#include "app/endpoints/fix.h"

#include "app/http/own_failure.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/schemas.h"
#include "app/services/fix/code_fix.h"

namespace orindel {

void fix_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    const CodePayload payload = body_as<CodePayload>(req);
    // The merge has no failure of its own for any text; what lands in the
    // catch-all is the machine's (memory, above all).
    const std::string fixed_code = run_or_answer_500(
        "Fix Code Error: ", "差分補正中にエラーが発生しました。",
        [&] { return process_code_fix(payload.original_code, payload.ai_code, payload.fix_mode, payload.filepath); },
        {FailureText::LogOnly, "fix_code"});
    send_json(res, nlohmann::json{{"fixed_code", fixed_code}});
}

}  // namespace orindel
