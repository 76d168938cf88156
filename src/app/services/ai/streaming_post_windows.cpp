// The transport on Windows: WinHTTP, the system's own HTTP client, so that
// TLS, the trusted authorities and the proxy the user set are the system's.
//
// WinHTTP runs asynchronously: each step (send the head, write a piece of
// the body, receive the answer's head, read a piece of its body) is started
// here and its completion reported by WinHTTP's callback on a thread of its
// own. This thread waits for each report on its own clock, so every wait has
// the limit of its phase (connect, write, read) and the reader's socket is
// watched meanwhile; closing the request handle abandons whatever step is
// under way and closes the connection.
#include "app/services/ai/streaming_post.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/http/socket.h"
#include "app/platform/utf16.h"
#include "app/services/ai/address_parts.h"
#include "app/services/ai/streaming_answer.h"

namespace orindel {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr DWORD RECEIVE_BUFFER_BYTES = 64 * 1024;
constexpr size_t SEND_PIECE_BYTES = 64 * 1024;
// While the reader's socket is watched, waits are cut into slices this long.
constexpr milliseconds READER_WATCH_SLICE{50};
// WinHTTP's own limits stay behind this thread's clock, which words the failure.
constexpr milliseconds WINHTTP_LIMIT_MARGIN{5000};

// What the callback reports, for the calling thread to act on. It is owned
// jointly by the call and by the request handle (its context), so that a
// report that comes after the call has given up still finds it; the buffers
// WinHTTP reads into and writes from live here for the same reason.
struct Channel {
    enum class Event { Connected, HeadSent, PieceWritten, HeadersAvailable, DataAvailable, PieceRead, Failed };
    struct Report {
        Event event;
        DWORD value = 0;  // bytes written or read; the error of Failed
    };

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Report> reports;
    DWORD certificate_problems = 0;  // WINHTTP_CALLBACK_STATUS_FLAG_* of a failed TLS check
    std::vector<char> read_buffer = std::vector<char>(RECEIVE_BUFFER_BYTES);
    std::string write_buffer;

    void report(Report report) {
        {
            std::lock_guard lock(mutex);
            reports.push_back(report);
        }
        arrived.notify_one();
    }
};

using ChannelOwner = std::shared_ptr<Channel>;

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    if (context == 0) return;  // the session and connection handles carry none
    auto* owner = reinterpret_cast<ChannelOwner*>(context);
    Channel& channel = **owner;
    using Event = Channel::Event;
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST: channel.report({Event::Connected}); break;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE: channel.report({Event::HeadSent}); break;
        case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
            channel.report({Event::PieceWritten, *static_cast<DWORD*>(info)});
            break;
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE: channel.report({Event::HeadersAvailable}); break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            channel.report({Event::DataAvailable, *static_cast<DWORD*>(info)});
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE: channel.report({Event::PieceRead, length}); break;
        case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE: {
            std::lock_guard lock(channel.mutex);
            channel.certificate_problems = *static_cast<DWORD*>(info);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            channel.report({Event::Failed, static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError});
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: delete owner; break;
        default: break;
    }
}

// A WinHTTP handle, closed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HINTERNET handle) {
        close();
        handle_ = handle;
    }
    HINTERNET get() const { return handle_; }
    void close() {
        if (handle_) ::WinHttpCloseHandle(std::exchange(handle_, nullptr));
    }

private:
    HINTERNET handle_ = nullptr;
};

std::string certificate_problem_text(DWORD problems) {
    if (problems & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) return "issued by an authority the system does not trust";
    if (problems & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) return "issued for another host name";
    if (problems & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) return "expired or not yet valid";
    if (problems & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) return "revoked";
    return "not valid";
}

class Transfer {
public:
    Transfer(const StreamingPost& request, const TransferSettings& settings, const LineHandler& on_line,
             const ReaderSide& reader)
        : post_(request),
          settings_(settings),
          limits_(settings.limits),
          answer_(request, settings.limits, on_line),
          reader_(reader),
          channel_(std::make_shared<Channel>()) {}

    TransferResult run() {
        std::optional<AddressParts> address = parse_address_parts(post_.url);
        if (!address) return answer_.failed("URL rejected: Malformed input to a URL function");
        bool secure = address->scheme == "https";
        if (!secure && address->scheme != "http")
            return answer_.failed("Protocol \"" + address->scheme + "\" not supported");
        if (!settings_.ca_file.empty())
            return answer_.failed("a file of trusted authorities cannot be given on Windows: the system's are used");
        if (post_.body.size() > MAXDWORD) return answer_.failed("the request is too large to send");
        host_ = address->host;
        if (host_.size() >= 2 && host_.front() == '[') host_ = host_.substr(1, host_.size() - 2);
        port_ = address->port ? std::stoi(*address->port) : secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                                   : INTERNET_DEFAULT_HTTP_PORT;
        std::string object = address->path.empty() ? "/" : address->path;
        if (address->query) object += "?" + *address->query;

        if (std::optional<TransferResult> failure = open(object, secure)) return *failure;
        return exchange();
    }

private:
    enum class Phase { Connecting, Sending, Receiving };

    std::optional<TransferResult> open(const std::string& object, bool secure) {
        session_.reset(::WinHttpOpen(L"Orindel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
        if (!session_.get()) return failure(::GetLastError());
        ::WinHttpSetStatusCallback(session_.get(), &on_status, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
        auto with_margin = [](milliseconds limit) {
            return static_cast<int>(std::min<long long>((limit + WINHTTP_LIMIT_MARGIN).count(), INT_MAX));
        };
        ::WinHttpSetTimeouts(session_.get(), with_margin(limits_.connect), with_margin(limits_.connect),
                             with_margin(limits_.write), with_margin(limits_.read));
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
        if (!::WinHttpSetOption(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
            protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a system without TLS 1.3
            ::WinHttpSetOption(session_.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
        }

        connection_.reset(::WinHttpConnect(session_.get(), text::wide_from_utf8(host_).c_str(),
                                           static_cast<INTERNET_PORT>(port_), 0));
        if (!connection_.get()) return failure(::GetLastError());
        request_.reset(::WinHttpOpenRequest(connection_.get(), L"POST", text::wide_from_utf8(object).c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request_.get()) return failure(::GetLastError());
        // Each call its own connection, no redirect followed, no cookie kept.
        DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_KEEP_ALIVE;
        ::WinHttpSetOption(request_.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);

        // From here the request handle owns a share of the channel, given
        // up when WinHTTP reports the handle closing.
        auto* owner = new ChannelOwner(channel_);
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(owner);
        if (!::WinHttpSetOption(request_.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
            delete owner;
            return failure(::GetLastError());
        }

        std::wstring headers;
        for (const std::string& header : post_.headers) headers += text::wide_from_utf8(header) + L"\r\n";
        last_activity_ = Clock::now();
        if (!::WinHttpSendRequest(request_.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                  static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0,
                                  static_cast<DWORD>(post_.body.size()), context))
            return failure(::GetLastError());
        return std::nullopt;
    }

    TransferResult exchange() {
        using Event = Channel::Event;
        for (;;) {
            std::optional<Channel::Report> report = next_report();
            if (!report) {
                request_.close();
                if (reader_gone_) {
                    answer_.stop();
                    return answer_.finish("");
                }
                return timed_out();
            }
            last_activity_ = Clock::now();
            bool going_on = true;
            switch (report->event) {
                case Event::Connected: phase_ = Phase::Sending; break;
                case Event::HeadSent: going_on = send_next_piece(); break;
                case Event::PieceWritten:
                    sent_ += report->value;
                    going_on = send_next_piece();
                    break;
                case Event::HeadersAvailable:
                    take_head();
                    going_on = wait_for_data();
                    break;
                case Event::DataAvailable:
                    if (report->value == 0) {  // the end of the body
                        request_.close();
                        return answer_.finish("");
                    }
                    going_on = read_available(report->value);
                    break;
                case Event::PieceRead:
                    going_on = answer_.take_body({channel_->read_buffer.data(), report->value}) && wait_for_data();
                    break;
                case Event::Failed: {
                    request_.close();
                    return failure(report->value);
                }
            }
            if (!going_on) {
                request_.close();
                if (call_failure_) return failure(call_failure_);
                answer_.rethrow_handler_failure();
                return answer_.finish("");
            }
        }
    }

    // The callback's next report; nothing when the phase's limit passed
    // first or the reader hung up (reader_gone_).
    std::optional<Channel::Report> next_report() {
        std::unique_lock lock(channel_->mutex);
        for (;;) {
            if (!channel_->reports.empty()) {
                Channel::Report report = channel_->reports.front();
                channel_->reports.pop_front();
                return report;
            }
            Clock::time_point now = Clock::now();
            Clock::time_point deadline = last_activity_ + limit_of_phase();
            if (now >= deadline) return std::nullopt;
            bool watching = watching_reader();
            channel_->arrived.wait_until(lock, watching ? std::min(deadline, now + READER_WATCH_SLICE) : deadline);
            if (watching && channel_->reports.empty()) {
                lock.unlock();
                if (wait_for_socket(reader_.socket, SocketWait::Readable, std::chrono::nanoseconds(0)) == 1) {
                    if (peer_hung_up(reader_.socket)) {
                        reader_gone_ = true;
                        return std::nullopt;
                    }
                    // The reader's next request: the hang-up can no longer
                    // be told from it, so the socket is left alone from here on.
                    reader_readable_ = true;
                }
                lock.lock();
            }
        }
    }

    bool watching_reader() const { return reader_.socket != NO_SOCKET && !reader_readable_; }

    milliseconds limit_of_phase() const {
        switch (phase_) {
            case Phase::Connecting: return limits_.connect;
            case Phase::Sending: return limits_.write;
            case Phase::Receiving: break;
        }
        return limits_.read;
    }

    // The next piece of the body, or, once all is sent, the wait for the answer.
    bool send_next_piece() {
        phase_ = Phase::Sending;
        if (sent_ < post_.body.size()) {
            channel_->write_buffer.assign(post_.body, sent_, SEND_PIECE_BYTES);
            if (::WinHttpWriteData(request_.get(), channel_->write_buffer.data(),
                                   static_cast<DWORD>(channel_->write_buffer.size()), nullptr))
                return true;
        } else {
            phase_ = Phase::Receiving;
            if (::WinHttpReceiveResponse(request_.get(), nullptr)) return true;
        }
        call_failure_ = ::GetLastError();
        return false;
    }

    void take_head() {
        DWORD status = 0;
        DWORD size = sizeof status;
        ::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        std::wstring content_type(256, L'\0');
        DWORD bytes = static_cast<DWORD>(content_type.size() * sizeof(wchar_t));
        if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX,
                                   content_type.data(), &bytes, WINHTTP_NO_HEADER_INDEX)) {
            if (::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
                content_type.assign(bytes / sizeof(wchar_t) + 1, L'\0');
                if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX,
                                           content_type.data(), &bytes, WINHTTP_NO_HEADER_INDEX))
                    bytes = 0;
            } else {
                bytes = 0;
            }
        }
        content_type.resize(bytes / sizeof(wchar_t));
        answer_.take_head(static_cast<long>(status), text::utf8_from_wide(content_type));
    }

    // Tells the reader that everything that arrived has been handed on, then
    // waits for more of the body. Asking what has arrived before reading
    // means a read never waits for a buffer to fill: each piece is handed on
    // as it comes.
    bool wait_for_data() {
        if (reader_.caught_up && !reader_.caught_up()) {
            answer_.stop();
            return false;
        }
        if (::WinHttpQueryDataAvailable(request_.get(), nullptr)) return true;
        call_failure_ = ::GetLastError();
        return false;
    }

    bool read_available(DWORD available) {
        DWORD wanted = std::min(available, RECEIVE_BUFFER_BYTES);
        if (::WinHttpReadData(request_.get(), channel_->read_buffer.data(), wanted, nullptr)) return true;
        call_failure_ = ::GetLastError();
        return false;
    }

    std::string connect_failure(const std::string& reason) const {
        return "Failed to connect to " + host_ + " port " + std::to_string(port_) + " " + reason;
    }

    // The wait of the current phase lasted longer than its limit.
    TransferResult timed_out() const {
        if (phase_ == Phase::Sending) return answer_.write_timed_out();
        if (phase_ == Phase::Receiving) return answer_.read_timed_out();
        return answer_.failed(connect_failure("after " + std::to_string(limits_.connect.count()) +
                                              " ms: Timeout was reached"));
    }

    // The failure a WinHTTP error stands for, in the phase it came in.
    TransferResult failure(DWORD error) {
        switch (error) {
            case ERROR_WINHTTP_TIMEOUT: return timed_out();
            case ERROR_WINHTTP_CANNOT_CONNECT: return answer_.failed(connect_failure(": Could not connect to server"));
            case ERROR_WINHTTP_NAME_NOT_RESOLVED: return answer_.failed("Could not resolve host: " + host_);
            case ERROR_WINHTTP_SECURE_FAILURE: {
                std::lock_guard lock(channel_->mutex);
                return answer_.failed("SSL certificate problem: the certificate of " + host_ + " is " +
                                      certificate_problem_text(channel_->certificate_problems));
            }
            case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
                return answer_.failed("the service's answer is not valid HTTP");
            case ERROR_WINHTTP_CONNECTION_ERROR:
                return answer_.failed(phase_ == Phase::Connecting ? connect_failure(": Connection was reset")
                                                                   : "the service closed or reset the connection");
            case ERROR_WINHTTP_INVALID_URL:
            case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return answer_.failed("URL rejected: " + post_.url);
            default: return answer_.failed("WinHTTP error " + std::to_string(error));
        }
    }

    const StreamingPost& post_;
    const TransferSettings& settings_;
    TransferLimits limits_;
    StreamingAnswer answer_;
    const ReaderSide& reader_;
    std::shared_ptr<Channel> channel_;

    std::string host_;
    int port_ = 0;
    // Declared in the order of making, so that they close the other way round.
    Handle session_;
    Handle connection_;
    Handle request_;

    Phase phase_ = Phase::Connecting;
    Clock::time_point last_activity_;
    size_t sent_ = 0;
    DWORD call_failure_ = 0;  // a step that WinHTTP refused at once
    bool reader_gone_ = false;
    bool reader_readable_ = false;
};

}  // namespace

TransferResult post_streaming_lines(const StreamingPost& request, const TransferSettings& settings,
                                    const LineHandler& on_line, const ReaderSide& reader) {
    Transfer transfer(request, settings, on_line, reader);
    return transfer.run();
}

}  // namespace orindel
