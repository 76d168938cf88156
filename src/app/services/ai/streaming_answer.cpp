/*
 * Turns one HTTP answer, handed in by a client as a head and then body pieces, into a
 * TransferResult. take_head records the status and charset. take_body then either splits a 200
 * body into lines for the handler or keeps an error body up to its limit. finish, called once the
 * client's transfer has ended, picks the result from the flags these set, and each text in it
 * passes through mask_secret.
 */
#include "app/services/ai/streaming_answer.h"

#include <algorithm>

#include "app/platform/text.h"

namespace orindel {

namespace {

constexpr std::string_view SECRET_MASK = "***";

}  // namespace

void StreamingAnswer::take_head(long status, std::string_view content_type) {
    head_known_ = true;
    status_ = status;
    charset_ = charset_of(content_type);
    utf8_ = text::names_utf8(charset_);
}

// Needs take_head first: until then status_ is 0, so every piece would go to the error body. The
// length check runs once per piece, so the unfinished tail may pass MAX_EVENT_LINE_BYTES by up to
// one piece before the stop.
bool StreamingAnswer::take_body(std::string_view bytes) {
    if (status_ != 200) return take_error_body(bytes);
    try {
        stopped_ = !splitter_.feed(bytes, [this](std::string_view line) { return hand_on(line); });
    } catch (...) {
        stopped_ = true;
        handler_failure_ = std::current_exception();
        return false;
    }
    if (!stopped_ && splitter_.rest().size() > MAX_EVENT_LINE_BYTES) {
        line_too_long_ = true;
        return false;
    }
    return !stopped_;
}

// Keeps the first MAX_ERROR_BODY_BYTES of an error answer; past them the
// transfer stops, as the rest would only be cut away.
bool StreamingAnswer::take_error_body(std::string_view bytes) {
    // Example: with 100 bytes of room and a 250-byte piece, 101 bytes are appended, then trimmed
    // back to the kept length.
    size_t room = MAX_ERROR_BODY_BYTES - error_body_.size();
    if (bytes.size() <= room) {
        error_body_.append(bytes);
        return true;
    }
    // Cut between characters: the byte after the kept ones tells where one begins.
    error_body_.append(bytes.substr(0, room + 1));
    error_body_.resize(text::first_bytes_whole(error_body_, MAX_ERROR_BODY_BYTES).size());
    error_body_cut_ = true;
    return false;
}

// A line already in valid UTF-8 (nearly every one) is handed on as it lies
// in the buffer, without a decoded copy.
bool StreamingAnswer::hand_on(std::string_view line) {
    if (utf8_ && text::is_valid_utf8(line)) return on_line_(line);
    return on_line_(text::decode_replacing(line, charset_));
}

// A reader's stop, a too-long line and a cut error body all make take_body return false, which can
// make the client report a failure; they are checked before client_failure so that failure is not
// reported in their place.
TransferResult StreamingAnswer::finish(const std::string& client_failure) {
    if (stopped_) return {};
    if (line_too_long_)
        return failed("the service sent a line of more than " + std::to_string(MAX_EVENT_LINE_BYTES / (1024 * 1024)) +
                      " MiB without a line break; the answer was cut off there");
    if (error_body_cut_) return error_status();
    if (!client_failure.empty()) return failed(client_failure);
    if (status_ != 200) return error_status();
    // The unfinished last line is handed on; the handler's answer no longer matters, as nothing is
    // left to read.
    if (!splitter_.rest().empty()) hand_on(splitter_.rest());
    return {};
}

TransferResult StreamingAnswer::error_status() const {
    TransferResult result{TransferEnd::ErrorStatus, status_};
    result.body = mask_secret(text::decode_utf8_replacing(error_body_), request_.secret);
    if (error_body_cut_) {
        // The cut may have split an echoed secret: its beginning goes too.
        std::string_view secret = request_.secret;
        // Only prefixes of at least 4 bytes that are shorter than the secret are tried, as whole
        // occurrences are already masked; an empty secret runs no round. Example: when the first 7
        // bytes of a 20-byte secret end the body, those 7 become the mask.
        for (size_t kept = std::min(secret.size() - (secret.empty() ? 0 : 1), result.body.size()); kept >= 4; --kept) {
            if (result.body.ends_with(secret.substr(0, kept))) {
                result.body.replace(result.body.size() - kept, kept, SECRET_MASK);
                break;
            }
        }
        result.body.append(ERROR_BODY_CUT_NOTE);
    }
    return result;
}

TransferResult StreamingAnswer::failed(std::string description) const {
    return {TransferEnd::Failed, 0, "", mask_secret(std::move(description), request_.secret)};
}

TransferResult StreamingAnswer::read_timed_out() const {
    return {TransferEnd::ReadTimeout, 0, "",
            "Read timed out: no data from the service for " + std::to_string(limits_.read.count()) + " milliseconds"};
}

TransferResult StreamingAnswer::write_timed_out() const {
    return failed("Write timed out: the service took no data for " + std::to_string(limits_.write.count()) +
                  " milliseconds");
}

std::string mask_secret(std::string text, std::string_view secret) {
    if (secret.empty()) return text;
    // The search resumes after the inserted mask. Example: secret "abc" in "xabcyabc" gives
    // "x***yabc", then the search from 4 gives "x***y***".
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + SECRET_MASK.size()))
        text.replace(at, secret.size(), SECRET_MASK);
    return text;
}

// Skips parameters without "=", matches the name in any case and drops surrounding quotes:
// "text/plain; q; Charset = \"x\"" gives x, and a type without ";" gives an empty string.
std::string charset_of(std::string_view content_type) {
    size_t semicolon = content_type.find(';');
    while (semicolon != std::string_view::npos) {
        content_type.remove_prefix(semicolon + 1);
        semicolon = content_type.find(';');
        std::string_view parameter = text::trim_blanks(content_type.substr(0, semicolon));
        size_t equals = parameter.find('=');
        if (equals == std::string_view::npos) continue;
        if (text::ascii_lower(text::trim_blanks(parameter.substr(0, equals))) != "charset") continue;
        std::string_view value = text::trim_blanks(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return "";
}

}  // namespace orindel
