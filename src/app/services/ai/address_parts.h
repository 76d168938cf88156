#pragma once
// The parts of an absolute http(s)-style address, as the base address check
// needs them. One parser for every system (the HTTP clients differ).
#include <optional>
#include <string>
#include <string_view>

namespace orindel {

struct AddressParts {
    std::string scheme;                // lower-cased
    std::optional<std::string> user;   // what stands before "@" in the authority
    std::string host;                  // as written; an IPv6 address keeps its brackets
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;     // after "?"
    std::optional<std::string> fragment;  // after "#"
};

// The parts of `text`, "scheme://authority[path][?query][#fragment]"; nothing
// when it is not such an address (no scheme, no host, a port that is not a
// number up to 65535, white space or control characters anywhere).
std::optional<AddressParts> parse_address_parts(std::string_view text);

}  // namespace orindel
