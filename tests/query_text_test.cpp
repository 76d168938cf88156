// Query strings: a value is everything after its parameter's first "=", and
// the service reads queries that way, a picture's address included.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/http/query_text.h"
#include "support/workspace_server.h"

namespace orindel {
namespace {

TEST(QueryText, ValuesRunFromTheFirstEqualsSign) {
    struct Case {
        std::string query;
        QueryParameters parameters;
    } cases[] = {
        {"open=/tmp/a=b.txt", {{"open", "/tmp/a=b.txt"}}},
        {"a=1&b==&c=x=y=z", {{"a", "1"}, {"b", "="}, {"c", "x=y=z"}}},
        {"z=1&a=2&z=1", {{"z", "1"}, {"a", "2"}, {"z", "1"}}},  // in order, repeats kept
        {"flag&=nameless&&empty=", {{"flag", ""}, {"empty", ""}}},
        {"q=a+b%20c%3Dd&%6Eame=%E6%97%A5", {{"q", "a b c=d"}, {"name", "日"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_query(c.query), c.parameters) << c.query;
    EXPECT_EQ(query_of_target("/api/load?filepath=a=b"), "filepath=a=b");
    EXPECT_EQ(query_of_target("/"), "");
}

TEST(QueryText, TheServiceReadsAValueWithEqualsSignsWhole) {
    test::WorkspaceServer ws;
    test::write_file(ws / "proj/a=b.txt", "right\n");
    test::write_file(ws / "proj/b.txt", "wrong\n");
    const std::string path = (ws / "proj/a=b.txt").string();

    // An endpoint's query parameter.
    httplib::Client client = ws.client();
    auto loaded = client.Get("/api/load?filepath=" + path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->status, 200);
    EXPECT_EQ(nlohmann::json::parse(loaded->body).at("code"), "right\n");

    // A picture's address, which carries the token in its query too.
    httplib::Client bare("127.0.0.1", ws.server().port());
    auto picture = bare.Get("/api/image?filepath=" + path + "&token=" + ws.server().token());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "right\n");
}

}  // namespace
}  // namespace orindel
