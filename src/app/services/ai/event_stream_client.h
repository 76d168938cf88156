#pragma once
// What the two AI streaming clients have in common beyond the transport: the
// "data: " lines of an event stream become text chunks for a sink, and every
// failure becomes exactly one marker chunk, always the last, with its ERROR
// line in the log. The texts of the markers and log lines are each service's.
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/text_sink.h"
#include "app/services/ai/streaming_post.h"

namespace orindel {

// What one line of the event stream means.
struct EventLine {
    enum class Kind { Ignored, Text, Done };
    Kind kind = Kind::Ignored;
    std::string text;

    static EventLine ignored() { return {}; }
    static EventLine done() { return {Kind::Done, ""}; }
    static EventLine with_text(std::string text) { return {Kind::Text, std::move(text)}; }
};

// The rest of a line that begins with exactly "data: " (lower case, one
// space), or nothing for any other line.
std::optional<std::string_view> event_data(std::string_view line);

// A service's failure texts. The log lines are "[{name} API Error {status}]
// {body}", "[{name} Timeout Error] {error}" and "[{name} Connection Error]
// {error}"; the markers are these texts inside "\n\n[⚠️ " and "]".
struct FailureTexts {
    std::string_view name;              // "Gemini"
    std::string_view status_marker;     // before " ({status}): {body}"
    std::string_view timeout_marker;    // the whole text
    std::string_view connection_marker; // before "{error}"
};

// The marker and the log line of a transfer that did not complete; nothing
// for a completed one.
struct FailureReport {
    std::string marker;
    std::string log_line;
};
std::optional<FailureReport> failure_report(const TransferResult& result, const FailureTexts& texts);

// Sends `request`, hands the text of each event to `sink` as soon as its line
// is complete, flushes the sink whenever it has handed on all that arrived and
// waits for more, stops at "[DONE]" or when the page has gone (the sink says
// so, or the socket it names hangs up while the service is silent), and ends
// a failed transfer with its marker and log line. Never throws for a failure
// of the service or the network.
void stream_events(const StreamingPost& request, const TransferSettings& settings,
                   EventLine (*read_line)(std::string_view line), const FailureTexts& texts,
                   const TextSink& sink);

}  // namespace orindel
