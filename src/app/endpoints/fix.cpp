#include "app/endpoints/fix.h"

#include "app/http/json_answer.h"
#include "app/http/own_failure.h"
#include "app/platform/heap_memory.h"
#include "app/http/request_input.h"
#include "app/schemas.h"
#include "app/services/fix/code_fix.h"

namespace orindel {

namespace {

// {"fixed_code": the lines joined with LF}, written straight from the merged
// lines: files of a million lines are never held once more as one text or
// as a JSON value.
std::string fixed_code_answer(const std::vector<std::string_view>& lines) {
    constexpr std::string_view HEAD = "{\"fixed_code\":\"", LINE_BREAK = "\\n", TAIL = "\"}";
    std::size_t size = HEAD.size() + TAIL.size();
    for (std::string_view line : lines) size += json_escaped_size(line) + LINE_BREAK.size();
    std::string answer;
    answer.reserve(size);
    prefer_huge_pages(answer.data(), answer.capacity());
    answer.append(HEAD);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) answer.append(LINE_BREAK);
        append_json_escaped(answer, lines[k]);
    }
    answer.append(TAIL);
    return answer;
}

}  // namespace

void fix_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    const CodePayload payload = body_as<CodePayload>(req);
    // The merge has no failure of its own for any text; what lands in the
    // catch-all is the machine's (memory, above all).
    std::string answer = run_or_answer_500(
        "Fix Code Error: ", "差分補正中にエラーが発生しました。",
        [&] {
            return fixed_code_answer(fix_code_lines(payload.original_code, payload.ai_code, payload.fix_mode,
                                                    payload.filepath));
        },
        {FailureText::LogOnly, "fix_code"});
    send_json_text(res, std::move(answer));
}

}  // namespace orindel
