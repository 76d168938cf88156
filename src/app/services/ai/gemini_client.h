#pragma once
// The Gemini streaming client: one prompt to the model's streaming generation
// method, the answer's text handed to a sink piece by piece as it arrives.
//
// The API key travels in the address, so no log line, marker or error text
// may hold it: the transport masks it wherever it could appear.
#include <string>
#include <string_view>

#include "app/platform/text_sink.h"
#include "app/services/ai/event_stream_client.h"
#include "app/services/ai/streaming_post.h"

namespace orindel {

// Streams the answer to `prompt` from `api_endpoint` (the model's
// ":generateContent" address) into `sink`. Every failure ends the stream with
// one marker chunk and an ERROR log line; nothing is thrown for them.
void stream_gemini_api(std::string_view prompt, std::string_view api_key, std::string_view api_endpoint,
                       const TextSink& sink, const TransferSettings& settings = {});

// The endpoint without any query, "generateContent" turned into
// "streamGenerateContent", then "?alt=sse&key=" and the key as it is; only
// "?alt=sse" when the key is empty.
std::string gemini_streaming_address(std::string_view api_endpoint, std::string_view api_key);

// {"contents": [{"parts": [{"text": prompt}]}], "safetySettings": [...]}
std::string gemini_request_body(std::string_view prompt);

// A "data: " line's JSON, parsed untrimmed: candidates[0].content.parts[0].text.
// "[DONE]" (trimmed) ends the stream; anything else is ignored.
EventLine read_gemini_line(std::string_view line);

extern const FailureTexts GEMINI_FAILURE_TEXTS;

}  // namespace orindel
