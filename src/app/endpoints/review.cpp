#include "app/endpoints/review.h"

#include "app/config_manager.h"
#include "app/http/heavy_work.h"
#include "app/http/http_error.h"
#include "app/http/own_failure.h"
#include "app/http/request_input.h"
#include "app/http/text_stream.h"
#include "app/locations.h"
#include "app/models.h"
#include "app/endpoints/target_path.h"
#include "app/paths.h"
#include "app/platform/files.h"
#include "app/schemas.h"
#include "app/services/ai/service_addresses.h"
#include "app/services/ai/folder_code.h"
#include "app/services/ai/gemini_client.h"
#include "app/services/ai/openai_client.h"

namespace orindel {

namespace {

constexpr std::string_view CONTENT_TYPE = "text/event-stream; charset=utf-8";

constexpr std::string_view PROMPT_RULES =
    "\n\n【重要】挨拶、前置き、結論のまとめは不要です。直接Markdownのみを出力してください。\n\n【ソースコード】\n";

std::string_view instruction_for(std::string_view doc_type) {
    if (doc_type == "test")
        return "以下のソースコードから想定される正常系・異常系のテストケースを洗い出し、"
               "Markdownの表形式（No, 機能名, 確認項目, 期待される結果）で出力してください。";
    if (doc_type == "spec")
        return "以下のソースコードから、システム概要、DBテーブル構造（推測される場合）、"
               "各機能の役割をMarkdownで整理した仕様書を作成してください。";
    if (doc_type == "manual")
        return "以下のソースコードの機能について、非エンジニア向けに想定される画面と操作手順を"
               "Markdownで説明した操作マニュアルを作成してください。";
    return "以下のソースコードをレビューし、1.セキュリティ脆弱性、2.バグや改善点、"
           "3.可読性向上のリファクタリング案を出力してください。";
}

// A single file is taken whatever its name; anything else is gathered as a folder.
std::string code_text_of(const std::string& target) {
    if (!files::is_regular_file(target)) {
        HeavyWorkTurn turn;
        return get_folder_code_summary(target);
    }
    std::string text;
    run_or_answer_500("File Read Error: ", "ファイルの読み込みに失敗しました。",
                      [&] { text = files::read_text_strictly(target); });
    return code_unit(file_name_of(target), text);
}

// The services themselves need a key; a model server on this machine
// (base_url on a loopback host) is asked without one when none is set.
bool key_present_or_needless(const std::string& key, const std::string& base_url) {
    return !key.empty() || is_loopback_base_url(base_url);
}

// Everything up to the first chunk: the settings, the code, the prompt and
// the key. Returns what writes the stream.
TextProducer prepare_review(const ProgramState& state, const ReviewPayload& payload) {
    const std::string provider = config_manager.get_api_provider();
    const std::string target = verify_target_path(state, payload.target_path);
    const std::string code = code_text_of(target);
    if (code.empty()) throw HttpError(404, "読み込めるコードがありません。");
    std::string prompt = std::string(instruction_for(payload.doc_type)).append(PROMPT_RULES).append(code);

    if (provider == "openai") {
        std::string base = openai_api_base_url();
        std::string key = config_manager.get_openai_api_key();
        if (!key_present_or_needless(key, base)) throw HttpError(400, "OpenAI APIキーが未設定です。");
        std::string model = config_manager.get("OPENAI", "MODEL", OPENAI_FALLBACK_MODEL);
        return [prompt = std::move(prompt), key = std::move(key), model = std::move(model),
                base = std::move(base)](const TextSink& sink) { stream_openai_api(prompt, key, model, sink, base); };
    }
    std::string base = gemini_api_base_url();
    std::string key = config_manager.get_api_key();
    if (!key_present_or_needless(key, base)) throw HttpError(400, "Gemini APIキーが未設定です。");
    std::string model = config_manager.get("GEMINI", "MODEL", GEMINI_FALLBACK_MODEL);
    std::string endpoint = api_address(base, "/v1beta/models/" + model + ":generateContent");
    return [prompt = std::move(prompt), key = std::move(key), endpoint = std::move(endpoint)](const TextSink& sink) {
        stream_gemini_api(prompt, key, endpoint, sink);
    };
}

}  // namespace

void review_code(const ProgramState& state, const httplib::Request& req, httplib::Response& res) {
    ReviewPayload payload = body_as<ReviewPayload>(req);
    // A path the system cannot represent fails like it does everywhere else,
    // through the frame's catch-all rather than as a setup failure.
    reject_unrepresentable(payload.target_path);
    // The setup's own failure is answered with its text alone.
    TextProducer producer = run_or_answer_500("Review API Setup Error: ", "", [&] { return prepare_review(state, payload); },
                                              {FailureText::AlsoAnswered, "review_code"});
    // The AI clients flush whenever they wait on the service, so what arrived
    // together leaves together.
    send_text_stream(req, res, std::string(CONTENT_TYPE), std::move(producer), "review_code",
                     ChunkWrites::GatheredUntilFlush);
}

}  // namespace orindel
