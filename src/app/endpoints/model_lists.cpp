/*
 * Answers the two model lists, each read from its file named in the program state, with its
 * built-in default handed to load_or_create_models.
 */
#include "app/endpoints/model_lists.h"

#include "app/http/json_answer.h"
#include "app/models.h"

namespace orindel {

void get_gemini_models(const ProgramState& state, const httplib::Request&, httplib::Response& res) {
    send_json(res, load_or_create_models(state.GEMINI_MODELS_FILE, DEFAULT_GEMINI_MODELS));
}

void get_openai_models(const ProgramState& state, const httplib::Request&, httplib::Response& res) {
    send_json(res, load_or_create_models(state.OPENAI_MODELS_FILE, DEFAULT_OPENAI_MODELS));
}

}  // namespace orindel
