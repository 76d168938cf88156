#pragma once
// The OpenAI streaming client: one prompt to the chat completions method with
// streaming on, the answer's text handed to a sink piece by piece as it
// arrives. The API key travels only in the Authorization header.
#include <string>
#include <string_view>

#include "app/platform/text_sink.h"
#include "app/services/ai/event_stream_client.h"
#include "app/services/ai/streaming_post.h"

namespace orindel {

// Streams the answer to `prompt` from the method "/v1/chat/completions"
// under `base_url` (see api_address) into `sink`. An empty `api_key` sends no
// Authorization header. Every failure ends the stream with one marker chunk
// and an ERROR log line; nothing is thrown for them.
void stream_openai_api(std::string_view prompt, std::string_view api_key, std::string_view model_name,
                       const TextSink& sink, std::string_view base_url,
                       const TransferSettings& settings = {});

// {"model": ..., "messages": [system, user], "stream": true}
std::string openai_request_body(std::string_view prompt, std::string_view model_name);

// A "data: " line, trimmed, then parsed: choices[0].delta.content when it is
// non-empty text. "[DONE]" ends the stream; anything else is ignored.
EventLine read_openai_line(std::string_view line);

extern const FailureTexts OPENAI_FAILURE_TEXTS;

}  // namespace orindel
