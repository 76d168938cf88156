/*
 * Runs one streaming POST through libcurl on a private multi handle and turns its answer into a
 * TransferResult. run drives the transfer and, between rounds, checks the idle time against the
 * write or read limit, asks the reader whether to go on and watches the reader's socket for a
 * hang-up. libcurl's callbacks note activity and feed the body into take_body, which either splits
 * a 200 body into lines or keeps an error body. finish reads the transfer's outcome and builds the
 * result from the flags set on the way. Alongside it stand the free helpers peer_hung_up,
 * mask_secret and charset_of.
 */
#include "app/services/ai/streaming_post.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>

#include "app/platform/line_splitter.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::string_view SECRET_MASK = "***";
// Handed to CURLOPT_BUFFERSIZE: the most libcurl hands to on_body in one call.
constexpr long RECEIVE_BUFFER_BYTES = 64 * 1024;

// curl_global_init is not safe to run from two threads at once, so it runs once for the whole
// program.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's easy interface cannot limit each wait for data on its own, so
// the transfer runs on a private multi handle whose loop watches the time
// since the service last took or gave a byte. Until the connection is made,
// libcurl's own connect limit applies.
class Transfer {
public:
    Transfer(const StreamingPost& request, const TransferSettings& settings, const LineHandler& on_line,
             const ReaderSide& reader)
        : request_(request), limits_(settings.limits), on_line_(on_line), reader_(reader) {
        init_curl_once();
        // Either handle may come back null; run checks both before anything else uses them.
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        headers_ = curl_slist_append(headers_, "Expect:");  // send the body without waiting for 100
        for (const std::string& header : request.headers) headers_ = curl_slist_append(headers_, header.c_str());
        error_text_[0] = '\0';

        curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
        // No other protocol may be used, whatever the address names.
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so request_ must stay alive until the transfer is
        // destroyed; it is held by reference for that reason.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals, which it would otherwise do for timeouts while
        // resolving names, and which do not mix with threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
        // Together with FORBID_REUSE: a new connection for each call, closed when it ends.
        curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.ca_file.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, settings.ca_file.c_str());
        // libcurl writes a description here on failure; the leading '\0' set above lets finish
        // tell whether it did.
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
        // Called once the connection is made and before the request goes out; from then on run
        // applies its own limits.
        curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::on_connected);
        curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        // Bigger reads than libcurl's 16 KB: fewer calls and fewer lines
        // split between two reads on a fast stream; a read still returns
        // whatever has arrived.
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    }

    // The easy handle leaves the multi handle before either is cleaned up.
    ~Transfer() {
        // Removing an unfinished transfer closes its connection.
        curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
        curl_slist_free_all(headers_);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    TransferResult run() {
        if (!easy_ || !multi_) return failed("cannot create an HTTP client");
        CURLMcode multi_code = curl_multi_add_handle(multi_, easy_);
        // The idle clock starts here; on_connected restarts it once the connection is made.
        last_activity_ = Clock::now();
        bool watching_reader = reader_.socket >= 0;
        while (multi_code == CURLM_OK) {
            int running = 0;
            multi_code = curl_multi_perform(multi_, &running);
            if (multi_code != CURLM_OK || running == 0) break;
            // Asked after each round of perform, once the lines that arrived in it have been
            // handed on and before the next wait.
            if (!stopped_ && reader_.caught_up && !reader_.caught_up()) {
                stopped_ = true;
                break;
            }
            // Before the connection, only libcurl's connect limit applies; the loop still wakes at
            // least once a second.
            milliseconds wait{1000};
            if (connected_) {
                note_upload_progress();
                // The write limit applies while any of the body is unsent, the read limit after.
                // Example: with a 180000 ms read limit and 179400 ms idle, the wait is 600 ms; at
                // 180000 ms idle the call ends as a read timeout.
                bool sending = uploaded_ < static_cast<curl_off_t>(request_.body.size());
                milliseconds limit = sending ? limits_.write : limits_.read;
                auto idle = std::chrono::duration_cast<milliseconds>(Clock::now() - last_activity_);
                if (idle >= limit) return sending ? write_timed_out() : read_timed_out();
                wait = limit - idle;
            }
            // At least 1 ms so the wait is never zero, and at most 1000 ms so the limits and the
            // reader are checked again soon.
            int wait_ms = static_cast<int>(std::clamp<long long>(wait.count(), 1, 1000));
            curl_waitfd watched{watching_reader ? reader_.socket : -1, CURL_WAIT_POLLIN, 0};
            // With a count of 0 the watched entry is ignored.
            multi_code = curl_multi_poll(multi_, &watched, watching_reader ? 1 : 0, wait_ms, nullptr);
            // Readable means either a hang-up or data from the reader; peer_hung_up tells the two
            // apart.
            if (watching_reader && (watched.revents & CURL_WAIT_POLLIN)) {
                if (peer_hung_up(reader_.socket)) {
                    stopped_ = true;
                    break;
                }
                // The reader's next request: the hang-up can no longer be
                // told from it, so the socket is left alone from here on.
                watching_reader = false;
            }
        }
        // The handler's failure outranks every other outcome; unwinding destroys the Transfer,
        // which closes the connection.
        if (handler_failure_) std::rethrow_exception(handler_failure_);
        if (multi_code != CURLM_OK) return failed(curl_multi_strerror(multi_code));
        return finish();
    }

private:
    static int on_connected(void* self, char*, char*, int, int) {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->connected_ = true;
        transfer->last_activity_ = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    // Each header line counts as activity; returning its full size accepts it.
    static size_t on_header(char*, size_t size, size_t count, void* self) {
        static_cast<Transfer*>(self)->last_activity_ = Clock::now();
        return size * count;
    }

    // libcurl aborts the transfer when this returns anything other than the length it gave.
    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        size_t length = size * count;
        transfer->last_activity_ = Clock::now();
        // Nothing may be thrown through libcurl: a failure of the line
        // handler stops the transfer and is thrown again once it is over.
        try {
            if (!transfer->take_body({data, length})) return 0;  // aborts the transfer
        } catch (...) {
            transfer->stopped_ = true;
            transfer->handler_failure_ = std::current_exception();
            return 0;
        }
        return length;
    }

    bool take_body(std::string_view bytes) {
        // By the first body piece the head has arrived, so status and content type are read once,
        // here.
        if (!status_known_) {
            status_known_ = true;
            curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
            const char* content_type = nullptr;
            curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &content_type);
            // Without a content type the charset stays empty.
            if (content_type) charset_ = charset_of(content_type);
            utf8_ = text::names_utf8(charset_);
        }
        // A non-200 status keeps its body for the result instead of splitting it into lines.
        if (status_ != 200) return take_error_body(bytes);
        stopped_ = !splitter_.feed(bytes, [this](std::string_view line) { return hand_on(line); });
        // Checked once per piece, so the tail may pass MAX_EVENT_LINE_BYTES by up to one piece
        // before the stop.
        if (!stopped_ && splitter_.rest().size() > MAX_EVENT_LINE_BYTES) {
            line_too_long_ = true;
            return false;
        }
        return !stopped_;
    }

    // Keeps the first MAX_ERROR_BODY_BYTES of an error answer; past them the
    // transfer stops, as the rest would only be cut away.
    bool take_error_body(std::string_view bytes) {
        // Example: with 100 bytes of room and a 250-byte piece, 101 bytes are appended, then
        // trimmed back to the kept length.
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

    // A line already in valid UTF-8 (nearly every one) is handed on as it
    // lies in the buffer, without a decoded copy.
    bool hand_on(std::string_view line) {
        if (utf8_ && text::is_valid_utf8(line)) return on_line_(line);
        return on_line_(text::decode_replacing(line, charset_));
    }

    // Any change in the count sent counts as activity, so the write limit measures only waits in
    // which the service took nothing.
    void note_upload_progress() {
        curl_off_t uploaded = 0;
        curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
        if (uploaded != uploaded_) {
            uploaded_ = uploaded;
            last_activity_ = Clock::now();
        }
    }

    TransferResult finish() {
        int left = 0;
        CURLcode code = CURLE_OK;
        // The last finished message's result is kept.
        while (CURLMsg* message = curl_multi_info_read(multi_, &left))
            if (message->msg == CURLMSG_DONE) code = message->data.result;
        // A stop from on_body makes libcurl report an error code. The reader's stop, a too-long
        // line and a cut error body are checked before that code so it is not reported in their
        // place.
        if (stopped_) return {};
        if (line_too_long_)
            return failed("the service sent a line of more than " +
                          std::to_string(MAX_EVENT_LINE_BYTES / (1024 * 1024)) +
                          " MiB without a line break; the answer was cut off there");
        if (error_body_cut_) return error_status();
        if (code != CURLE_OK) return failed(error_text_[0] ? error_text_ : curl_easy_strerror(code));
        // Read again, since an answer without a body never reached take_body.
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status_);
        if (status_ != 200) return error_status();
        // The unfinished last line is handed on; the handler's answer no longer matters, as
        // nothing is left to read.
        if (!splitter_.rest().empty()) hand_on(splitter_.rest());
        return {};
    }

    TransferResult error_status() {
        TransferResult result{TransferEnd::ErrorStatus, status_};
        result.body = mask_secret(text::decode_utf8_replacing(error_body_), request_.secret);
        if (error_body_cut_) {
            // The cut may have split an echoed secret: its beginning goes too.
            std::string_view secret = request_.secret;
            // Only prefixes of at least 4 bytes that are shorter than the secret are tried, as
            // whole occurrences are already masked; an empty secret runs no round. Example: when
            // the first 7 bytes of a 20-byte secret end the body, those 7 become the mask.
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

    TransferResult failed(std::string description) const {
        return {TransferEnd::Failed, 0, "", mask_secret(std::move(description), request_.secret)};
    }

    TransferResult read_timed_out() const {
        return {TransferEnd::ReadTimeout, 0, "",
                "Read timed out: no data from the service for " + std::to_string(limits_.read.count()) +
                    " milliseconds"};
    }

    // Reported as Failed, as TransferEnd has no end for write timeouts.
    TransferResult write_timed_out() const {
        return failed("Write timed out: the service took no data for " + std::to_string(limits_.write.count()) +
                      " milliseconds");
    }

    const StreamingPost& request_;
    TransferLimits limits_;
    const LineHandler& on_line_;
    const ReaderSide& reader_;

    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    char error_text_[CURL_ERROR_SIZE];

    Clock::time_point last_activity_;
    bool connected_ = false;
    curl_off_t uploaded_ = 0;

    bool status_known_ = false;
    long status_ = 0;
    std::string charset_;
    bool utf8_ = true;
    std::string error_body_;
    bool error_body_cut_ = false;  // the error answer went on past MAX_ERROR_BODY_BYTES
    bool line_too_long_ = false;   // a line went on past MAX_EVENT_LINE_BYTES
    text::LineSplitter splitter_;
    bool stopped_ = false;  // on_line asked to stop
    std::exception_ptr handler_failure_;
};

}  // namespace

TransferResult post_streaming_lines(const StreamingPost& request, const TransferSettings& settings,
                                    const LineHandler& on_line, const ReaderSide& reader) {
    Transfer transfer(request, settings, on_line, reader);
    return transfer.run();
}

// MSG_PEEK leaves the byte for the reader, and MSG_DONTWAIT keeps the call from blocking. A byte
// waiting means the reader is still there; 0 means it closed; nothing to read (EAGAIN) means it
// has not hung up; any other error counts as a hang-up; EINTR retries.
bool peer_hung_up(int socket) {
    char byte;
    for (;;) {
        ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0) return false;
        if (got == 0) return true;
        if (errno == EINTR) continue;
        return errno != EAGAIN && errno != EWOULDBLOCK;
    }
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
