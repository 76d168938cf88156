/*
 * Drives the /api/fix endpoint of a workspace server over HTTP and checks the status and the
 * merged text it answers. The first test covers the fix modes and the comment rules chosen by
 * extension through the normal client. The second sends raw requests and compares the answer's
 * bytes with dump_json of process_code_fix called in process. The third checks that bodies lacking
 * either text as a string get 422. The first and third tests also check that nothing is written to
 * the error log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/platform/json_text.h"
#include "app/services/fix/code_fix.h"
#include "support/raw_client.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

using nlohmann::json;

class FixApi : public testing::Test {
protected:
    // Sends a raw JSON body, so the tests can post both well-formed and malformed documents.
    httplib::Result post(const std::string& body) { return ws.client().Post("/api/fix", body, "application/json"); }

    test::WorkspaceServer ws;
};

TEST_F(FixApi, AnswersTheMergedText) {
    const std::string py_original = "def f():\r\n    # why\r\n    return 1\r\n";
    const std::string py_ai = "def f():\n    return 1\n";
    // Each case pairs a request body with the fixed_code expected back. The answers end without a
    // newline and use LF even though py_original uses CR LF. With fix_mode spelled "Safe" the
    // dropped comment is not restored, unlike the default.
    struct Case {
        json body;
        std::string fixed_code;
    } cases[] = {
        // fix_mode defaults to "safe": the dropped comment comes back.
        {{{"filepath", "src/f.py"}, {"original_code", py_original}, {"ai_code", py_ai}},
         "def f():\n    # why\n    return 1"},
        {{{"filepath", "src/f.py"}, {"original_code", py_original}, {"ai_code", py_ai}, {"fix_mode", "Safe"}},
         "def f():\n    return 1"},
        // No filepath: no extension, so "//" lines are comments.
        {{{"original_code", "// c\nx();\ny();"}, {"ai_code", "y();"}, {"fix_mode", "auto"}}, "// c\nx();\ny();"},
        {{{"filepath", "a.js"}, {"original_code", "a();\n処理();\nb();"}, {"ai_code", "a();\n// 中略\nb();"}},
         "a();\n処理();\nb();"},
    };
    for (const Case& c : cases) {
        auto res = post(c.body.dump());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(json::parse(res->body), json({{"fixed_code", c.fixed_code}})) << c.body.dump();
    }
    // Sends the non-ASCII case again to look at the raw body, which must carry the UTF-8
    // characters as they are.
    auto res = post(cases[3].body.dump());
    EXPECT_NE(res->body.find("処理"), std::string::npos);  // non-ASCII is not escaped
    EXPECT_FALSE(ws.error_log_exists());
}

// The answer's bytes are the serializer's text of the merge, uncompressed
// whatever the client accepts, for texts full of what JSON escapes, for a
// body the quick reader takes and for bodies it leaves to the general one.
TEST_F(FixApi, AnswersTheSerializersTextOfTheMergeUncompressed) {
    // Builds 400 lines. The original uses tabs and CR LF; the AI text uses spaces and LF, and
    // every 50th line (k = 0, 50, …, 350, so 8 lines) is really changed.
    std::string original, ai;
    for (int k = 0; k < 400; ++k) {
        const std::string n = std::to_string(k);
        original += "\tcall(\"" + n + "\", '\\x') ;  // \u3042 \x01\r\n";
        ai += k % 50 == 0 ? "    changed(" + n + ");\n" : "    call(\"" + n + "\", '\\x') ; // \u3042 \x01\n";
    }
    // The expected bytes come from calling the merge directly and serialising with dump_json, so
    // the check is on the wire text, not on a re-parsed value.
    const std::string expected =
        dump_json(json{{"fixed_code", process_code_fix(original, ai, "safe", "a.cpp", SystemName::Other)}});
    const json payload{{"filepath", "a.cpp"}, {"original_code", original}, {"ai_code", ai}};
    json with_extra = payload;
    with_extra["extra"] = {1, 2};
    const std::string bodies[] = {payload.dump(), payload.dump(-1, ' ', true), with_extra.dump(),
                                  "{\"ai_code\": 5, " + payload.dump().substr(1)};  // a duplicate name: the last counts
    for (const std::string& body : bodies) {
        test::RawClient raw(ws.server().port());
        // Accept-Encoding offers compression, yet the head must not carry Content-Encoding and the
        // body must match the expected bytes exactly.
        raw.send("POST /api/fix HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ws.server().port()) +
                 "\r\nAuthorization: " + ws.server().authorization() +
                 "\r\nAccept-Encoding: gzip, deflate, br\r\nContent-Type: application/json\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        const std::string answer = raw.read_to_end(std::chrono::seconds(20));
        // The head ends at the first blank line; everything after those four bytes is the answer
        // body.
        const std::size_t head_end = answer.find("\r\n\r\n");
        ASSERT_NE(head_end, std::string::npos);
        const std::string head = answer.substr(0, head_end);
        EXPECT_TRUE(head.starts_with("HTTP/1.1 200 ")) << head;
        EXPECT_EQ(head.find("Content-Encoding"), std::string::npos) << head;
        EXPECT_EQ(answer.substr(head_end + 4), expected) << body.substr(0, 60);
    }
}

TEST_F(FixApi, RefusesBodiesWithoutBothTexts) {
    // Each body lacks one text, gives fix_mode as null, or gives original_code as a number, and
    // each must get 422.
    for (const char* body : {R"({"original_code": "a"})", R"({"ai_code": "a"})",
                             R"({"original_code": "a", "ai_code": "b", "fix_mode": null})",
                             R"({"original_code": 1, "ai_code": "b"})"}) {
        auto res = post(body);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << body;
    }
    EXPECT_FALSE(ws.error_log_exists());
}

}  // namespace
}  // namespace orindel
