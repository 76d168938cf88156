#pragma once
// Keeps other web pages the user visits away from the service: it answers
// only requests addressed to 127.0.0.1:PORT or localhost:PORT (so a foreign
// host name pointed at the loopback address gets nothing), and refuses
// requests that a page of another origin sent. A page on another port of
// 127.0.0.1 is another origin though the same site, so only "same-origin"
// and "none" (the user's own navigation) pass as Sec-Fetch-Site.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orindel {

// Every value the request holds of each header: none when it is absent, more
// than one when it was sent twice (which is refused: no copy may decide).
struct GuardInput {
    std::vector<std::string_view> host;
    std::vector<std::string_view> origin;
    std::vector<std::string_view> sec_fetch_site;
    int port = 0;
};

// The detail text of the 403 answer, or nothing when the request may pass.
std::optional<std::string> guard_refusal(const GuardInput& input);

// True when the raw request head holds a field `name` (any case) with an
// empty value. httplib drops such fields while parsing, but an empty Origin
// must be refused, not taken as absent.
bool head_has_empty_field(std::string_view head, std::string_view name);

}  // namespace orindel
