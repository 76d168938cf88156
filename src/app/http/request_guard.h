#pragma once
// Keeps other web pages the user visits away from the service: it answers
// only requests addressed to 127.0.0.1:PORT or localhost:PORT (so a foreign
// host name pointed at the loopback address gets nothing), and refuses
// requests that a page of another origin sent.
#include <optional>
#include <string>
#include <string_view>

namespace orindel {

struct GuardInput {
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> sec_fetch_site;
    int port = 0;
};

// The detail text of the 403 answer, or nothing when the request may pass.
std::optional<std::string> guard_refusal(const GuardInput& input);

}  // namespace orindel
