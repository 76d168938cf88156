#include <gtest/gtest.h>

#include "app/http/request_guard.h"

namespace orindel {
namespace {

TEST(RequestGuard, OnlyTheProgramsOwnAddressAndOrigin) {
    using S = std::optional<std::string_view>;
    struct Case {
        S host, origin, site;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:4000", {}, {}, true},
        {"localhost:4000", {}, {}, true},
        {"LOCALHOST:4000", {}, {}, true},
        {"127.0.0.1:4000", "http://127.0.0.1:4000", "same-origin", true},
        {"localhost:4000", "http://localhost:4000", {}, true},
        {"127.0.0.1:4000", {}, "none", true},
        {"127.0.0.1:4000", {}, "same-site", true},
        {{}, {}, {}, false},
        {"", {}, {}, false},
        {"127.0.0.1", {}, {}, false},
        {"127.0.0.1:4001", {}, {}, false},
        {"evil.example:4000", {}, {}, false},
        {"127.0.0.1:4000.evil.example", {}, {}, false},
        {"127.0.0.1:4000", "http://evil.example", {}, false},
        {"127.0.0.1:4000", "null", {}, false},
        {"127.0.0.1:4000", "https://127.0.0.1:4000", {}, false},
        {"127.0.0.1:4000", "http://127.0.0.1:4001", {}, false},
        {"127.0.0.1:4000", {}, "cross-site", false},
        {"127.0.0.1:4000", "http://127.0.0.1:4000", "cross-site", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host.value_or("<none>")) + " " + std::string(c.origin.value_or("<none>")) +
                     " " + std::string(c.site.value_or("<none>")));
        auto refusal = guard_refusal({c.host, c.origin, c.site, 4000});
        EXPECT_EQ(!refusal.has_value(), c.allowed);
    }
}

}  // namespace
}  // namespace orindel
