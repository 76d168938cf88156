#include "app/endpoints/fix.h"

#include <exception>

#include "app/http/error_log.h"
#include "app/http/failure_handlers.h"
#include "app/http/http_error.h"
#include "app/http/json_answer.h"
#include "app/http/request_input.h"
#include "app/schemas.h"
#include "app/services/fix/code_fix.h"

namespace orindel {

void fix_code(const httplib::Request& req, httplib::Response& res) {
    const CodePayload payload = body_as<CodePayload>(req);
    std::string fixed_code;
    try {
        fixed_code = process_code_fix(payload.original_code, payload.ai_code, payload.fix_mode, payload.filepath);
    } catch (...) {
        // The merge has no failure of its own for any text; what lands here
        // is the machine's (memory, above all).
        const std::exception_ptr failure = std::current_exception();
        error_log().error("Fix Code Error: " + failure_message(failure) + "\n" +
                          failure_trace(failure, "fix_code"));
        throw HttpError(500, "差分補正中にエラーが発生しました。");
    }
    send_json(res, nlohmann::json{{"fixed_code", fixed_code}});
}

}  // namespace orindel
