#include <gtest/gtest.h>

#include "app/http/request_guard.h"

namespace orindel {
namespace {

std::string shown(const std::vector<std::string_view>& values) {
    if (values.empty()) return "<none>";
    std::string text;
    for (std::string_view value : values) text += "[" + std::string(value) + "]";
    return text;
}

TEST(RequestGuard, OnlyTheProgramsOwnAddressAndOrigin) {
    using V = std::vector<std::string_view>;
    struct Case {
        V host, origin, site;
        bool allowed;
    } cases[] = {
        {{"127.0.0.1:4000"}, {}, {}, true},
        {{"localhost:4000"}, {}, {}, true},
        {{"LOCALHOST:4000"}, {}, {}, true},
        {{"127.0.0.1:4000"}, {"http://127.0.0.1:4000"}, {"same-origin"}, true},
        {{"localhost:4000"}, {"http://localhost:4000"}, {}, true},
        {{"127.0.0.1:4000"}, {}, {"none"}, true},
        {{"127.0.0.1:4000"}, {}, {"Same-Origin"}, true},
        // Another port of 127.0.0.1 is the same site but another origin.
        {{"127.0.0.1:4000"}, {}, {"same-site"}, false},
        {{"127.0.0.1:4000"}, {}, {""}, false},
        {{"127.0.0.1:4000"}, {}, {"whatever"}, false},
        {{}, {}, {}, false},
        {{""}, {}, {}, false},
        {{"127.0.0.1"}, {}, {}, false},
        {{"127.0.0.1:4001"}, {}, {}, false},
        {{"evil.example:4000"}, {}, {}, false},
        {{"127.0.0.1:4000.evil.example"}, {}, {}, false},
        {{"127.0.0.1:4000"}, {"http://evil.example"}, {}, false},
        {{"127.0.0.1:4000"}, {"null"}, {}, false},
        {{"127.0.0.1:4000"}, {""}, {}, false},
        {{"127.0.0.1:4000"}, {"https://127.0.0.1:4000"}, {}, false},
        {{"127.0.0.1:4000"}, {"http://127.0.0.1:4001"}, {}, false},
        {{"127.0.0.1:4000"}, {}, {"cross-site"}, false},
        {{"127.0.0.1:4000"}, {"http://127.0.0.1:4000"}, {"cross-site"}, false},
        // A header sent twice is refused, whichever copy would decide.
        {{"127.0.0.1:4000", "127.0.0.1:4000"}, {}, {}, false},
        {{"127.0.0.1:4000", "evil.example:4000"}, {}, {}, false},
        {{"127.0.0.1:4000"}, {"http://127.0.0.1:4000", "http://evil.example"}, {}, false},
        {{"127.0.0.1:4000"}, {}, {"same-origin", "cross-site"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.host) + " " + shown(c.origin) + " " + shown(c.site));
        // No refusal means the request is allowed; the table's port must match the 4000 in every
        // host and origin.
        auto refusal = guard_refusal({c.host, c.origin, c.site, 4000});
        EXPECT_EQ(!refusal.has_value(), c.allowed);
    }
}

// "origin:  " counts as present but empty: the name matches in any case, and a value of only
// spaces is blank. "X-Origin:" is a different name. Host has a value, and Sec-Fetch-Site is
// absent, which is not the same as empty.
TEST(RequestGuard, EmptyFieldsInTheRawHead) {
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:4000\r\norigin:  \r\nX-Origin:\r\n\r\nOrigin:";
    EXPECT_TRUE(head_has_empty_field(head, "Origin"));
    EXPECT_FALSE(head_has_empty_field(head, "Host"));
    EXPECT_FALSE(head_has_empty_field(head, "Sec-Fetch-Site"));
    EXPECT_FALSE(head_has_empty_field("GET / HTTP/1.1\r\nOrigin: http://127.0.0.1:4000\r\n\r\n", "Origin"));
    EXPECT_TRUE(head_has_empty_field("GET / HTTP/1.1\r\nSec-Fetch-Site:\r\n\r\n", "sec-fetch-site"));
}

}  // namespace
}  // namespace orindel
