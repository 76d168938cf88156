#include "app/endpoints/fix.h"

#include <memory>

#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/platform/json_text.h"
#include "app/schemas.h"
#include "app/services/fix/code_fix.h"

namespace orindel {

namespace {

constexpr std::string_view ANSWER_HEAD = "{\"fixed_code\":\"", LINE_BREAK = "\\n", ANSWER_TAIL = "\"}";
constexpr std::size_t ANSWER_PIECE_BYTES = 64 * 1024;

// {"fixed_code": the merged lines joined with LF}, written piece by piece
// straight from the lines, which are views into the request's texts: files
// of a million lines are never held once more as one text or JSON value.
class MergedAnswer {
public:
    explicit MergedAnswer(CodePayload payload) : payload_(std::move(payload)) {}
    MergedAnswer(const MergedAnswer&) = delete;
    MergedAnswer& operator=(const MergedAnswer&) = delete;

    // The texts live here from now on, so the views stay valid while the
    // answer is sent.
    void merge() {
        lines_ = fix_code_lines(payload_.original_code, payload_.ai_code, payload_.fix_mode, payload_.filepath);
    }

    std::size_t size() const {
        std::size_t size = ANSWER_HEAD.size() + ANSWER_TAIL.size();
        for (std::string_view line : lines_) size += json_escaped_size(line);
        if (!lines_.empty()) size += (lines_.size() - 1) * LINE_BREAK.size();
        return size;
    }

    // The answer's next piece: whole lines until the piece is full.
    std::string_view next_piece() {
        piece_.clear();
        if (!head_written_) {
            piece_.append(ANSWER_HEAD);
            head_written_ = true;
        }
        while (next_line_ < lines_.size() && piece_.size() < ANSWER_PIECE_BYTES) {
            if (next_line_ > 0) piece_.append(LINE_BREAK);
            append_json_escaped(piece_, lines_[next_line_++]);
        }
        if (next_line_ == lines_.size() && !tail_written_) {
            piece_.append(ANSWER_TAIL);
            tail_written_ = true;
        }
        return piece_;
    }

private:
    CodePayload payload_;
    std::vector<std::string_view> lines_;
    std::size_t next_line_ = 0;
    bool head_written_ = false, tail_written_ = false;
    std::string piece_;
};

}  // namespace

void fix_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    auto answer = std::make_shared<MergedAnswer>(body_as<CodePayload>(req));
    // The merge has no failure of its own for any text; what lands in the
    // catch-all is the machine's (memory, above all).
    const std::size_t size = run_or_answer_500(
        "Fix Code Error: ", "差分補正中にエラーが発生しました。",
        [&] {
            answer->merge();
            return answer->size();
        },
        {FailureText::LogOnly, "fix_code"});
    res.set_content_provider(size, "application/json", [answer](size_t, size_t, httplib::DataSink& sink) {
        try {
            const std::string_view piece = answer->next_piece();
            return sink.write(piece.data(), piece.size());
        } catch (const std::bad_alloc&) {
            return false;  // the head is gone already: the connection ends short
        }
    });
}

}  // namespace orindel
