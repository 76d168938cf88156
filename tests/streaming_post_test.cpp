// The transport of the AI clients against local servers: line-by-line
// reading, the three limits, failures of every kind told apart, TLS with a
// test certificate authority, and the closing of the connection when the
// reader stops.
#include <gtest/gtest.h>

#include "app/platform/text.h"
#include "app/services/ai/streaming_post.h"
#include "support/event_stream_server.h"
#include "support/raw_listener.h"
#include "support/temp_dir.h"
#include "support/test_certificates.h"

namespace orindel {
namespace {

using namespace std::chrono_literals;
using test::EventStreamServer;
using test::Piece;
using test::RawListener;
using test::ScriptedAnswer;

// Short limits, so that a test waits seconds and not minutes.
TransferSettings quick(std::chrono::milliseconds read = 1s) {
    // The read limit is a parameter, because the timeout tests need it shorter than their pauses
    // and the pause test longer.
    TransferSettings settings;
    settings.limits = {.connect = 1s, .read = read, .write = 1s};
    return settings;
}

struct Outcome {
    TransferResult result;
    std::vector<std::string> lines;
};

// Sends one streaming POST with a JSON header. It collects every line the reader is given, always
// continuing, along with the transfer result.
Outcome post(const std::string& url, const TransferSettings& settings, std::string body = "{}",
             std::string secret = "") {
    Outcome outcome;
    StreamingPost request{url, {"Content-Type: application/json"}, std::move(body), std::move(secret)};
    outcome.result = post_streaming_lines(request, settings, [&](std::string_view line) {
        outcome.lines.emplace_back(line);
        return true;
    });
    return outcome;
}

TEST(StreamingPost, TheBodyArrivesLineByLineInTheCharsetOfItsContentType) {
    // The CR and LF arrive in separate pieces yet count as one line break. "\xff" is invalid in
    // this charset and becomes U+FFFD. The four bytes after it decode to the two characters
    // expected below. The final "last" has no line break but is still delivered.
    EventStreamServer server(ScriptedAnswer{
        .content_type = "text/event-stream; charset=Shift_JIS",
        .pieces = {{0ms, "a\r"}, {50ms, "\nb\xff\n"}, {50ms, "\x93\xfa\x96\x7b\r\nlast"}}});
    Outcome got = post(server.base_url() + "/x", quick());
    EXPECT_EQ(got.result.end, TransferEnd::Completed);
    EXPECT_EQ(got.lines, (std::vector<std::string>{"a", "b\xEF\xBF\xBD", "日本", "last"}));
}

// For every status other than 200, the body is read whole into result.body, decoded as UTF-8 with
// replacement. The reader gets no lines, and a 302 triggers no second request.
TEST(StreamingPost, AnswersOtherThan200AreReadWholeAndNotFollowed) {
    struct Case {
        int status;
        httplib::Headers headers;
        std::string body;
    } cases[] = {
        {400, {}, "{\n  \"error\": {\"code\": 400, \"message\": \"bad\"}\n}\n"},
        {401, {}, "{\"error\": \"unauthorized\"}"},
        {302, {{"Location", "/elsewhere"}}, "moved \xff"},
        {500, {}, ""},
    };
    for (const Case& c : cases) {
        EventStreamServer server(ScriptedAnswer{
            .status = c.status, .content_type = "application/json", .headers = c.headers, .pieces = {{0ms, c.body}}});
        Outcome got = post(server.base_url() + "/x", quick());
        EXPECT_EQ(got.result.end, TransferEnd::ErrorStatus) << c.status;
        EXPECT_EQ(got.result.status, c.status);
        EXPECT_EQ(got.result.body, text::decode_utf8_replacing(c.body));
        EXPECT_TRUE(got.lines.empty());
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

// The read limit applies both to waiting for the head and to each wait between body pieces. Lines
// read before the stall are kept.
TEST(StreamingPost, WaitsLongerThanTheReadLimitAreReadTimeouts) {
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        std::vector<std::string> lines;
    } cases[] = {
        {"for the head", ScriptedAnswer{.pause_before_head = 3s, .pieces = {{0ms, "late\n"}}}, {}},
        {"in the body", ScriptedAnswer{.pieces = {{0ms, "one\n"}, {3s, "two\n"}}}, {"one"}},
    };
    for (Case& c : cases) {
        EventStreamServer server(std::move(c.answer));
        Outcome got = post(server.base_url() + "/x", quick(500ms));
        EXPECT_EQ(got.result.end, TransferEnd::ReadTimeout) << c.name;
        EXPECT_EQ(got.result.error, "Read timed out: no data from the service for 500 milliseconds");
        EXPECT_EQ(got.lines, c.lines) << c.name;
    }
}

// A 700 ms pause fits within the 2 s read limit, so both lines arrive.
TEST(StreamingPost, APauseWithinTheReadLimitIsNoFailure) {
    EventStreamServer server(ScriptedAnswer{.pieces = {{0ms, "one\n"}, {700ms, "two\n"}}});
    Outcome got = post(server.base_url() + "/x", quick(2s));
    EXPECT_EQ(got.result.end, TransferEnd::Completed);
    EXPECT_EQ(got.lines, (std::vector<std::string>{"one", "two"}));
}

// Each case is prepared on a fresh raw listener, and its address is returned. Every case must end
// as Failed with a non-empty error containing the expected part; the empty part in two cases
// accepts any text.
TEST(StreamingPost, OtherFailuresAreConnectionFailuresWithTheClientsDescription) {
    struct Case {
        const char* name;
        std::function<std::string(RawListener&)> prepare;  // returns the address
        std::string expected_error_part;
        std::vector<std::string> lines;
    } cases[] = {
        {"unreachable port", [](RawListener&) { return "http://127.0.0.1:" + std::to_string(test::unused_port()) + "/x"; },
         "Failed to connect to 127.0.0.1", {}},
        {"malformed answer",
         [](RawListener& raw) {
             raw.answer_once("this is not HTTP\r\n\r\n");
             return "http://127.0.0.1:" + std::to_string(raw.port()) + "/x";
         },
         "", {}},
        {"dropped during the body",
         [](RawListener& raw) {
             // The first chunk, 6 bytes, holds "first\n" and is delivered as a line. The second
             // announces 0x40 bytes but sends only "partial" before the connection drops.
             raw.answer_once("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nfirst\n\r\n40\r\npartial");
             return "http://127.0.0.1:" + std::to_string(raw.port()) + "/x";
         },
         "", {"first"}},
        {"hanging connection attempt",
         [](RawListener& raw) {
             // A full connection queue leaves the connection attempt hanging until the 1 s connect
             // limit runs out.
             raw.fill_queue();
             return "http://127.0.0.1:" + std::to_string(raw.port()) + "/x";
         },
         "Timeout", {}},
    };
    for (Case& c : cases) {
        RawListener raw(0);
        Outcome got = post(c.prepare(raw), quick());
        EXPECT_EQ(got.result.end, TransferEnd::Failed) << c.name;
        EXPECT_FALSE(got.result.error.empty()) << c.name;
        EXPECT_NE(got.result.error.find(c.expected_error_part), std::string::npos) << c.name << ": " << got.result.error;
        EXPECT_EQ(got.lines, c.lines) << c.name;
    }
}

TEST(StreamingPost, AServiceThatTakesNoMoreOfTheRequestIsAWriteTimeout) {
    RawListener never_accepts;
    // 64 MiB outgrows the socket buffers, so the write stalls once the listener stops taking data.
    // A write timeout ends as Failed, not with a kind of its own.
    std::string large_body(64 * 1024 * 1024, 'x');
    Outcome got = post("http://127.0.0.1:" + std::to_string(never_accepts.port()) + "/x", quick(), large_body);
    EXPECT_EQ(got.result.end, TransferEnd::Failed);
    EXPECT_EQ(got.result.error, "Write timed out: the service took no data for 1000 milliseconds");
}

TEST(StreamingPost, WhenTheReaderStopsTheConnectionIsClosed) {
    std::vector<Piece> pieces{{0ms, "first\n"}};
    for (int i = 0; i < 100; ++i) pieces.push_back({100ms, "more\n"});
    EventStreamServer server(ScriptedAnswer{.pieces = pieces});
    std::vector<std::string> lines;
    TransferResult result = post_streaming_lines({server.base_url() + "/x", {}, "{}", ""}, quick(),
                                                 [&](std::string_view line) {
                                                     lines.emplace_back(line);
                                                     return false;
                                                 });
    // Stopping from the reader still counts as Completed; only the line before the stop is kept.
    EXPECT_EQ(result.end, TransferEnd::Completed);
    EXPECT_EQ(lines, std::vector<std::string>{"first"});
    EXPECT_TRUE(server.client_went_away(5s));
}

TEST(StreamingPost, TlsIsVerifiedAgainstTheGivenAuthorities) {
    test::TempDir dir;
    test::TestCertificates certificates = test::make_test_certificates(dir.path());
    EventStreamServer server(ScriptedAnswer{.pieces = {{0ms, "secure\n"}}}, certificates.server);

    TransferSettings trusting = quick();
    // Only with the test authority's file does verification succeed.
    trusting.ca_file = certificates.ca_file;
    Outcome trusted = post(server.base_url() + "/x", trusting);
    EXPECT_EQ(trusted.result.end, TransferEnd::Completed) << trusted.result.error;
    EXPECT_EQ(trusted.lines, std::vector<std::string>{"secure"});

    // The system's authorities do not know the test authority.
    Outcome untrusted = post(server.base_url() + "/x", quick());
    EXPECT_EQ(untrusted.result.end, TransferEnd::Failed);
    EXPECT_NE(untrusted.result.error.find("certificate"), std::string::npos) << untrusted.result.error;
    EXPECT_TRUE(untrusted.lines.empty());
}

TEST(StreamingPost, TheSecretIsMaskedInTheClientsMessagesAndInErrorBodies) {
    // The secret stands where libcurl repeats part of the address.
    Outcome refused = post("http://127.0.0.1:" + std::to_string(test::unused_port()) + "/x", quick(), "{}",
                           "127.0.0.1");
    EXPECT_EQ(refused.result.end, TransferEnd::Failed);
    EXPECT_EQ(refused.result.error.find("127.0.0.1"), std::string::npos) << refused.result.error;
    EXPECT_NE(refused.result.error.find("***"), std::string::npos) << refused.result.error;

    EventStreamServer echo(ScriptedAnswer{.status = 400, .pieces = {{0ms, "bad key KEY-42 in KEY-42"}}});
    // The key appears in the address and twice in the error body, and both copies in the body
    // become "***".
    Outcome answered = post(echo.base_url() + "/x?key=KEY-42", quick(), "{}", "KEY-42");
    EXPECT_EQ(answered.result.body, "bad key *** in ***");
}

// A broken or hostile service cannot make the client hold more than a
// bounded part of its answer: a line past MAX_EVENT_LINE_BYTES without its
// end fails the transfer, and an error answer is kept up to
// MAX_ERROR_BODY_BYTES, cut between characters, with a note.
TEST(StreamingPost, EndlessLinesAndHugeErrorBodiesAreCut) {
    const std::string megabyte(1024 * 1024, 'x');
    std::vector<Piece> endless{{0ms, "data: first\n"}};
    // Megabyte pieces are added while the count stays at or below the limit, so the unbroken line
    // ends up one megabyte past it. The line before it still arrives, but the one after does not.
    for (size_t sent = 0; sent <= MAX_EVENT_LINE_BYTES; sent += megabyte.size()) endless.push_back({0ms, megabyte});
    endless.push_back({0ms, "\ndata: never\n"});
    EventStreamServer endless_line(ScriptedAnswer{.pieces = endless});
    Outcome cut_line = post(endless_line.base_url() + "/x", quick());
    EXPECT_EQ(cut_line.result.end, TransferEnd::Failed);
    EXPECT_EQ(cut_line.result.error,
              "the service sent a line of more than 16 MiB without a line break; the answer was cut off there");
    EXPECT_EQ(cut_line.lines, (std::vector<std::string>{"data: first"}));

    // "日" is three bytes; the limit falls inside the one after the kept ones.
    const std::string kept(MAX_ERROR_BODY_BYTES - 1, 'a');
    // 300 more megabytes follow the kept part, more than the client will read.
    std::vector<Piece> huge{{0ms, kept + "日"}};
    for (int i = 0; i < 300; ++i) huge.push_back({0ms, megabyte});
    EventStreamServer huge_error(ScriptedAnswer{.status = 500, .content_type = "text/plain", .pieces = huge});
    Outcome cut_body = post(huge_error.base_url() + "/x", quick());
    EXPECT_EQ(cut_body.result.end, TransferEnd::ErrorStatus);
    EXPECT_EQ(cut_body.result.status, 500);
    // The partial character is dropped whole, and the note is appended after the kept bytes.
    EXPECT_EQ(cut_body.result.body, kept + "…（以下省略）");
    // The rest was not read: the stand-in could not send all its pieces.
    EXPECT_TRUE(huge_error.client_went_away(10s));

    // A secret echoed across the cut is masked, its beginning included.
    const std::string secret = "KEY-0123456789";
    // Only the secret's first 6 bytes ("KEY-01") fall before the limit. They are still masked,
    // because masking happens before the cut.
    const std::string before_cut(MAX_ERROR_BODY_BYTES - 6, 'b');
    EventStreamServer echo(ScriptedAnswer{.status = 400, .pieces = {{0ms, before_cut + secret + " and more"}}});
    Outcome masked = post(echo.base_url() + "/x", quick(), "{}", secret);
    EXPECT_EQ(masked.result.body, before_cut + "***…（以下省略）");
}

// The charset parameter is found at any position and in any letter case. It is unquoted and
// trimmed, and is empty when absent.
TEST(StreamingPost, CharsetOfAContentType) {
    struct Case {
        std::string content_type, charset;
    } cases[] = {
        {"text/event-stream", ""},
        {"text/event-stream; charset=utf-8", "utf-8"},
        {"text/event-stream;Charset=\"Shift_JIS\" ", "Shift_JIS"},
        {"text/plain; format=flowed; charset=ISO-8859-1", "ISO-8859-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(charset_of(c.content_type), c.charset) << c.content_type;
}

}  // namespace
}  // namespace orindel
