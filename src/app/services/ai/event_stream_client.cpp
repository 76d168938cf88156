/*
 * stream_events feeds each line that post_streaming_lines delivers through the service's line
 * reader. Text goes to the sink, and "[DONE]" or a false answer from the sink stops the transfer.
 * Once the transfer returns, failure_report maps any outcome other than Completed to a marker and
 * a log line. The log line is written first, and the marker then goes to the sink as its final
 * chunk.
 */
#include "app/services/ai/event_stream_client.h"

#include "app/platform/error_log.h"

namespace orindel {

namespace {

// A marker starts with a blank line, so it stands apart from the text that was streamed before it.
constexpr std::string_view MARKER_OPEN = "\n\n[\u26A0\uFE0F ";
constexpr std::string_view MARKER_CLOSE = "]";

std::string marker(std::string_view text) {
    return std::string(MARKER_OPEN).append(text).append(MARKER_CLOSE);
}

}  // namespace

std::optional<std::string_view> event_data(std::string_view line) {
    constexpr std::string_view prefix = "data: ";
    if (!line.starts_with(prefix)) return std::nullopt;
    return line.substr(prefix.size());
}

std::optional<FailureReport> failure_report(const TransferResult& result, const FailureTexts& texts) {
    const std::string name(texts.name);
    switch (result.end) {
        case TransferEnd::Completed:
            return std::nullopt;
        case TransferEnd::ErrorStatus: {
            // For example, status 429 with body "x" and name "Gemini" gives the log line "[Gemini
            // API Error 429] x".
            std::string status = std::to_string(result.status);
            return FailureReport{
                marker(std::string(texts.status_marker) + " (" + status + "): " + result.body),
                "[" + name + " API Error " + status + "] " + result.body};
        }
        case TransferEnd::ReadTimeout:
            return FailureReport{marker(texts.timeout_marker), "[" + name + " Timeout Error] " + result.error};
        case TransferEnd::Failed:
            return FailureReport{marker(std::string(texts.connection_marker) + result.error),
                                 "[" + name + " Connection Error] " + result.error};
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

void stream_events(const StreamingPost& request, const TransferSettings& settings,
                   EventLine (*read_line)(std::string_view line), const FailureTexts& texts,
                   const TextSink& sink) {
    TransferResult result = post_streaming_lines(request, settings, [&](std::string_view line) {
        EventLine event = read_line(line);
        // Returning false from the callback ends the transfer.
        if (event.kind == EventLine::Kind::Done) return false;
        // The sink's own answer decides whether reading goes on; false means the page has gone.
        if (event.kind == EventLine::Kind::Text) return sink(event.text);
        return true;
    }, ReaderSide{.caught_up = [&] { return sink.flush(); }, .socket = sink.reader_socket()});
    // The report is built only after the transfer has returned, so its marker always follows every
    // text chunk.
    if (auto report = failure_report(result, texts)) {
        error_log().error(report->log_line);
        sink(report->marker);
    }
}

}  // namespace orindel
