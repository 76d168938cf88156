#include <gtest/gtest.h>

#include "app/services/ai/service_addresses.h"

namespace orindel {
namespace {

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
    };
    for (const Case& c : cases) {
        if (c.accepted.empty()) {
            EXPECT_THROW(checked_base_url(c.url), std::invalid_argument) << c.url;
        } else {
            EXPECT_EQ(checked_base_url(c.url), c.accepted);
        }
    }
}

}  // namespace
}  // namespace orindel
