#include "app/services/ai/streaming_post.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include "app/http/socket.h"
#include "app/services/ai/streaming_answer.h"

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long RECEIVE_BUFFER_BYTES = 64 * 1024;

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// On POSIX systems the transfer is libcurl's. Its easy interface cannot
// limit each wait for data on its own, so the transfer runs on a private
// multi handle whose loop watches the time since the service last took or
// gave a byte. Until the connection is made,
// libcurl's own connect limit applies.
class Transfer {
public:
    Transfer(const StreamingPost& request, const TransferSettings& settings, const LineHandler& on_line,
             const ReaderSide& reader)
        : request_(request), limits_(settings.limits), answer_(request, settings.limits, on_line), reader_(reader) {
        init_curl_once();
        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        headers_ = curl_slist_append(headers_, "Expect:");  // send the body without waiting for 100
        for (const std::string& header : request.headers) headers_ = curl_slist_append(headers_, header.c_str());
        error_text_[0] = '\0';

        curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
        curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.ca_file.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, settings.ca_file.c_str());
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_text_);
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
        if (!easy_ || !multi_) return answer_.failed("cannot create an HTTP client");
        CURLMcode multi_code = curl_multi_add_handle(multi_, easy_);
        last_activity_ = Clock::now();
        bool watching_reader = reader_.socket != NO_SOCKET;
        while (multi_code == CURLM_OK) {
            int running = 0;
            multi_code = curl_multi_perform(multi_, &running);
            if (multi_code != CURLM_OK || running == 0) break;
            if (!answer_.stopped() && reader_.caught_up && !reader_.caught_up()) {
                answer_.stop();
                break;
            }
            milliseconds wait{1000};
            if (connected_) {
                note_upload_progress();
                bool sending = uploaded_ < static_cast<curl_off_t>(request_.body.size());
                milliseconds limit = sending ? limits_.write : limits_.read;
                auto idle = std::chrono::duration_cast<milliseconds>(Clock::now() - last_activity_);
                if (idle >= limit) return sending ? answer_.write_timed_out() : answer_.read_timed_out();
                wait = limit - idle;
            }
            int wait_ms = static_cast<int>(std::clamp<long long>(wait.count(), 1, 1000));
            curl_waitfd watched{watching_reader ? static_cast<curl_socket_t>(reader_.socket) : CURL_SOCKET_BAD, CURL_WAIT_POLLIN, 0};
            multi_code = curl_multi_poll(multi_, &watched, watching_reader ? 1 : 0, wait_ms, nullptr);
            if (watching_reader && (watched.revents & CURL_WAIT_POLLIN)) {
                if (peer_hung_up(reader_.socket)) {
                    answer_.stop();
                    break;
                }
                // The reader's next request: the hang-up can no longer be
                // told from it, so the socket is left alone from here on.
                watching_reader = false;
            }
        }
        answer_.rethrow_handler_failure();
        if (multi_code != CURLM_OK) return answer_.failed(curl_multi_strerror(multi_code));
        return finish();
    }

private:
    static int on_connected(void* self, char*, char*, int, int) {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->connected_ = true;
        transfer->last_activity_ = Clock::now();
        return CURL_PREREQFUNC_OK;
    }

    static size_t on_header(char*, size_t size, size_t count, void* self) {
        static_cast<Transfer*>(self)->last_activity_ = Clock::now();
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        size_t length = size * count;
        transfer->last_activity_ = Clock::now();
        transfer->take_head_once();
        // Nothing may be thrown through libcurl: StreamingAnswer keeps a
        // failure of the line handler, to be thrown once the transfer is over.
        return transfer->answer_.take_body({data, length}) ? length : 0;  // 0 aborts the transfer
    }

    void take_head_once() {
        if (answer_.head_known()) return;
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        const char* content_type = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &content_type);
        answer_.take_head(status, content_type ? content_type : "");
    }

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
        while (CURLMsg* message = curl_multi_info_read(multi_, &left))
            if (message->msg == CURLMSG_DONE) code = message->data.result;
        // An answer without a body: its head is read now.
        if (code == CURLE_OK) take_head_once();
        return answer_.finish(code == CURLE_OK ? "" : error_text_[0] ? error_text_ : curl_easy_strerror(code));
    }

    const StreamingPost& request_;
    TransferLimits limits_;
    StreamingAnswer answer_;
    const ReaderSide& reader_;

    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    char error_text_[CURL_ERROR_SIZE];

    Clock::time_point last_activity_;
    bool connected_ = false;
    curl_off_t uploaded_ = 0;
};

}  // namespace

TransferResult post_streaming_lines(const StreamingPost& request, const TransferSettings& settings,
                                    const LineHandler& on_line, const ReaderSide& reader) {
    Transfer transfer(request, settings, on_line, reader);
    return transfer.run();
}

}  // namespace orindel
