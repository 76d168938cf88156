#pragma once
// One POST to an AI service whose answer is read as a stream of lines: the
// transport that both streaming clients share.
//
// Contract:
// - Every call makes its own connection (nothing is shared or reused) and
//   closes it before returning, whichever way the call ends.
// - Limits: the connection (TLS handshake included) must be made within
//   `connect`; after that, every wait for the service to take more of the
//   request may last `write`, and every wait for more of the answer (its head
//   or the next piece of its body) may last `read`. Nothing limits the
//   exchange as a whole. Redirects are not followed.
// - The certificate is verified against the system's authorities, or the
//   authorities of `ca_file` when it is given.
// - A 200 answer's body is handed to `on_line` line by line, each line the
//   moment its end arrives (and an unfinished last line at the end of the
//   body), decoded from the charset of the answer's content type (UTF-8 when
//   none is named) with invalid bytes replaced. When `on_line` returns false
//   the transfer stops at once and the connection is closed.
// - The reader the lines are for (ReaderSide) is told whenever every line
//   that has arrived has been handed on and the transfer is about to wait for
//   more; and the socket of its connection, when given, is watched during
//   those waits: the reader hanging up stops the transfer as `on_line`
//   returning false does, without waiting for the service's next piece.
//   A line that grows past MAX_EVENT_LINE_BYTES without its end ends the
//   transfer as a failure: no service sends such lines, and a broken or
//   hostile one must not fill the memory.
// - Any other status: its body is read and returned, up to
//   MAX_ERROR_BODY_BYTES; a longer one is cut there (at a character's start),
//   the note ERROR_BODY_CUT_NOTE is appended, and the rest is not read.
// - No text this returns holds `secret` (the address may carry an API key):
//   every occurrence is masked, in the error descriptions of the HTTP client
//   and in the body of an error answer alike.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/http/socket.h"

namespace orindel {

inline constexpr size_t MAX_EVENT_LINE_BYTES = size_t{16} * 1024 * 1024;
inline constexpr size_t MAX_ERROR_BODY_BYTES = 64 * 1024;
inline constexpr std::string_view ERROR_BODY_CUT_NOTE = "…（以下省略）";

struct TransferLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    std::chrono::milliseconds read{std::chrono::seconds(180)};
    std::chrono::milliseconds write{std::chrono::seconds(180)};
};

// How the connection is made. The defaults are the program's; tests shorten
// the limits and bring their own certificate authority.
struct TransferSettings {
    TransferLimits limits;
    std::string ca_file;  // PEM file of trusted authorities; empty: the system's
};

struct StreamingPost {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::string secret;                // masked in every returned text; empty: none
};

enum class TransferEnd {
    Completed,    // the body ended, or on_line stopped the reading
    ErrorStatus,  // the answer's status was not 200: `status` and `body`
    ReadTimeout,  // a wait for the answer took longer than the read limit: `error`
    Failed,       // any other failure (connecting, TLS, sending, reading): `error`
};

struct TransferResult {
    TransferEnd end = TransferEnd::Completed;
    long status = 0;
    std::string body;   // the error answer's body, UTF-8 with invalid bytes replaced
    std::string error;  // the failure's description
};

using LineHandler = std::function<bool(std::string_view line)>;

struct ReaderSide {
    std::function<bool()> caught_up;  // false: stop; empty: nothing to tell
    SocketHandle socket = NO_SOCKET;  // NO_SOCKET: nothing to watch
};

TransferResult post_streaming_lines(const StreamingPost& request, const TransferSettings& settings,
                                    const LineHandler& on_line, const ReaderSide& reader = {});

// `text` with every occurrence of `secret` masked.
std::string mask_secret(std::string text, std::string_view secret);

// The charset parameter of a content type ("text/event-stream; charset=utf-8"
// gives "utf-8"); empty when there is none.
std::string charset_of(std::string_view content_type);

}  // namespace orindel
