#include "app/services/ai/openai_client.h"

#include <nlohmann/json.hpp>

#include "app/platform/json_path.h"
#include "app/platform/json_text.h"
#include "app/platform/text.h"
#include "app/services/ai/service_addresses.h"

namespace orindel {

using nlohmann::ordered_json;

namespace {

constexpr std::string_view SYSTEM_MESSAGE =
    "あなたは優秀なエンジニアです。挨拶や前置き、結びの言葉を排除し、直接Markdownのみを出力してください。";

// Where an event carries its text: choices[0].delta.content.
constexpr JsonStep CONTENT_PATH[] = {JsonStep::member("choices"), JsonStep::first_element(),
                                     JsonStep::member("delta"), JsonStep::member("content")};

}  // namespace

const FailureTexts OPENAI_FAILURE_TEXTS{
    .name = "OpenAI",
    .status_marker = "OpenAI API エラー",
    .timeout_marker = "タイムアウトしました。通信が途中で切断されました",
    .connection_marker = "OpenAI 通信エラー: ",
};

std::string openai_request_body(std::string_view prompt, std::string_view model_name) {
    ordered_json body;
    body["model"] = model_name;
    body["messages"] = ordered_json::array({{{"role", "system"}, {"content", SYSTEM_MESSAGE}},
                                            {{"role", "user"}, {"content", prompt}}});
    body["stream"] = true;
    return dump_json(body);
}

EventLine read_openai_line(std::string_view line) {
    std::optional<std::string_view> raw = event_data(line);
    if (!raw) return EventLine::ignored();
    std::string_view data = text::trim(*raw);
    if (data == "[DONE]") return EventLine::done();
    // An absent `choices` or `delta` counts as empty, so such events carry no
    // text, and neither do steps of another kind or an empty content.
    std::optional<std::string> content = json_text_at(data, CONTENT_PATH);
    if (!content || content->empty()) return EventLine::ignored();
    return EventLine::with_text(std::move(*content));
}

void stream_openai_api(std::string_view prompt, std::string_view api_key, std::string_view model_name,
                       const TextSink& sink, std::string_view base_url, const TransferSettings& settings) {
    StreamingPost request{.url = api_address(base_url, "/v1/chat/completions"),
                          .headers = {"Content-Type: application/json"},
                          .body = openai_request_body(prompt, model_name),
                          .secret = std::string(api_key)};
    // Without a key (a model server on this machine) no credentials are sent.
    if (!api_key.empty()) request.headers.push_back("Authorization: Bearer " + std::string(api_key));
    stream_events(request, settings, read_openai_line, OPENAI_FAILURE_TEXTS, sink);
}

}  // namespace orindel
