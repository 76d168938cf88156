/*
 * Tests the checks on AI service addresses. checked_base_url either returns the address with its
 * trailing slashes removed or throws std::invalid_argument. api_address joins a base and a method
 * path without repeating a version segment. is_loopback_base_url tells whether a base points at
 * the local machine; the test names that case as the one allowed to go without a key.
 */
#include <gtest/gtest.h>

#include "app/services/ai/service_addresses.h"

namespace orindel {
namespace {

// Plain http passes only for 127.x.x.x, localhost and [::1], matched on the whole host, and the
// scheme and host keep the case they were given. These are refused: hosts that merely begin with a
// loopback name, user info, a query or fragment, ports above 65535 or not numeric, spaces, line
// breaks and text before the scheme.
TEST(AiServiceAddresses, HttpsAnywhereAndPlainHttpOnlyToALoopbackHost) {
    struct Case {
        std::string url;
        std::string accepted;  // empty: refused
    } cases[] = {
        {"https://generativelanguage.googleapis.com", "https://generativelanguage.googleapis.com"},
        {"https://models.example:8443/proxy/", "https://models.example:8443/proxy"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.45.0.9/", "http://127.45.0.9"},
        {"HTTP://LocalHost:11434//", "HTTP://LocalHost:11434"},
        {"http://[::1]:9000", "http://[::1]:9000"},
        {"http://192.168.1.5:8080", ""},
        {"http://128.0.0.1", ""},
        {"http://127.0.0.1.evil.example", ""},
        {"http://localhost.evil.example", ""},
        {"http://127.0.0.1@evil.example", ""},
        {"https://user:pw@models.example", ""},
        {"https://models.example/?key=1", ""},
        {"https://models.example/#x", ""},
        {"ftp://127.0.0.1", ""},
        {"127.0.0.1:8080", ""},
        {"not an address", ""},
        {"https://", ""},
        {"https://models.example:99999", ""},
        {"https://models.example:port", ""},
        {"http://[::1:9000", ""},
        {"https://models .example", ""},
        {"https://models.example/a\nb", ""},
        {"1https://models.example", ""},
    };
    for (const Case& c : cases) {
        // An empty accepted value marks a refused address, which must throw.
        if (c.accepted.empty()) {
            EXPECT_THROW(checked_base_url(c.url), std::invalid_argument) << c.url;
        } else {
            EXPECT_EQ(checked_base_url(c.url), c.accepted);
        }
    }
}

TEST(AiServiceAddresses, ABaseEndingInTheVersionReachesTheSameMethod) {
    struct Case {
        std::string base, path, address;
    } cases[] = {
        {"http://127.0.0.1:11434", "/v1/chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
        {"http://127.0.0.1:11434/v1", "/v1/chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
        {"https://proxy.example/openai/v1", "/v1/chat/completions", "https://proxy.example/openai/v1/chat/completions"},
        {"https://proxy.example/openai", "/v1/chat/completions", "https://proxy.example/openai/v1/chat/completions"},
        {"http://localhost:8080/v1beta", "/v1beta/models/m:generateContent",
         "http://localhost:8080/v1beta/models/m:generateContent"},
        // Only a whole last segment of the base's path counts.
        {"https://proxy.example/apiv1", "/v1/chat/completions", "https://proxy.example/apiv1/v1/chat/completions"},
        {"https://proxy.example/v1", "/v1beta/models/m:generateContent",
         "https://proxy.example/v1/v1beta/models/m:generateContent"},
        {"http://v1", "/v1/chat/completions", "http://v1/v1/chat/completions"},  // a host is not a path
    };
    for (const Case& c : cases) EXPECT_EQ(api_address(c.base, c.path), c.address) << c.base;
}

// The provider base constants are not loopback, and neither is a loopback address that sits only
// in the path. https to localhost counts as loopback, and text that is no address yields false
// instead of throwing.
TEST(AiServiceAddresses, OnlyLoopbackHostsMayGoWithoutAKey) {
    struct Case {
        std::string base;
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:11434/v1", true},
        {"https://localhost:8443", true},
        {"http://[::1]:9000", true},
        {"http://127.9.9.9", true},
        {std::string(OPENAI_API_BASE_URL), false},
        {std::string(GEMINI_API_BASE_URL), false},
        {"https://127.0.0.1.example", false},
        {"https://models.example/127.0.0.1", false},
        {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_loopback_base_url(c.base), c.loopback) << c.base;
}

}  // namespace
}  // namespace orindel
