/*
 * A prompt is turned into a streaming address and a JSON body, and both are posted through
 * stream_events. read_gemini_line decodes each event and the Gemini failure texts phrase the
 * errors. The API key sits in the address and is also passed as the request's secret.
 */
#include "app/services/ai/gemini_client.h"

#include <nlohmann/json.hpp>

#include "app/platform/json_path.h"
#include "app/platform/json_text.h"
#include "app/platform/text.h"

namespace orindel {

using nlohmann::ordered_json;

namespace {

// Where an event carries its text: candidates[0].content.parts[0].text. Only
// the first candidate and its first part count.
constexpr JsonStep TEXT_PATH[] = {JsonStep::member("candidates"), JsonStep::first_element(),
                                  JsonStep::member("content"),    JsonStep::member("parts"),
                                  JsonStep::first_element(),      JsonStep::member("text")};

}  // namespace

const FailureTexts GEMINI_FAILURE_TEXTS{
    .name = "Gemini",
    .status_marker = "Gemini API エラー",
    .timeout_marker = "回線が切断されたか、タイムアウトしました。ここまで取得したデータを表示します",
    .connection_marker = "通信エラーが発生しました: ",
};

std::string gemini_streaming_address(std::string_view api_endpoint, std::string_view api_key) {
    // Any query on the configured endpoint is dropped, so "alt" and "key" each appear exactly
    // once.
    std::string address(api_endpoint.substr(0, api_endpoint.find('?')));
    constexpr std::string_view from = "generateContent", to = "streamGenerateContent";
    // The search resumes past each replacement. ".../m:generateContent?key=old" becomes
    // ".../m:streamGenerateContent?alt=sse&key=K", while an address that already says
    // "streamGenerateContent" is left as it is, because its 'G' is upper case.
    for (size_t at = address.find(from); at != std::string::npos; at = address.find(from, at + to.size()))
        address.replace(at, from.size(), to);
    address.append("?alt=sse");
    // The key is appended as given, with no percent-encoding.
    if (!api_key.empty()) address.append("&key=").append(api_key);  // a local server may need none
    return address;
}

std::string gemini_request_body(std::string_view prompt) {
    ordered_json body;
    // A single turn with one text part; the prompt string is escaped by the JSON library.
    body["contents"] = ordered_json::array({{{"parts", ordered_json::array({{{"text", prompt}}})}}});
    body["safetySettings"] = ordered_json::array(
        {{{"category", "HARM_CATEGORY_DANGEROUS_CONTENT"}, {"threshold", "BLOCK_ONLY_HIGH"}}});
    return dump_json(body);
}

EventLine read_gemini_line(std::string_view line) {
    std::optional<std::string_view> data = event_data(line);
    if (!data) return EventLine::ignored();
    // Trimming applies only to the "[DONE]" comparison; the JSON is parsed from the untrimmed
    // data.
    if (text::trim(*data) == "[DONE]") return EventLine::done();
    std::optional<std::string> text = json_text_at(*data, TEXT_PATH);
    // An event without text at that path is skipped rather than treated as a failure.
    return text ? EventLine::with_text(std::move(*text)) : EventLine::ignored();
}

void stream_gemini_api(std::string_view prompt, std::string_view api_key, std::string_view api_endpoint,
                       const TextSink& sink, const TransferSettings& settings) {
    StreamingPost request{.url = gemini_streaming_address(api_endpoint, api_key),
                          .headers = {"Content-Type: application/json"},
                          .body = gemini_request_body(prompt),
                          .secret = std::string(api_key)};
    stream_events(request, settings, read_gemini_line, GEMINI_FAILURE_TEXTS, sink);
}

}  // namespace orindel
