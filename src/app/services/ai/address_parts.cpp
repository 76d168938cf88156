/*
 * Checks an absolute address and splits it into its parts, returning nothing at the first rule it
 * breaks. The whole text is first screened for forbidden characters. Then the scheme is cut off
 * before "://", the fragment at the first '#', the query at the first '?' that remains, and the
 * authority ends at the first '/'. Within the authority, the user runs up to the last '@', and the
 * host and port are split with bracketed IPv6 addresses handled separately.
 */
#include "app/services/ai/address_parts.h"

#include <algorithm>

#include "app/platform/text.h"

namespace orindel {

namespace {

bool is_scheme_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Characters no address may hold as they are (they must be percent-encoded).
bool is_forbidden(char c) {
    // The cast to unsigned keeps bytes of 0x80 and above from reading as negative, so non-ASCII
    // UTF-8 bytes pass and only control characters, space and DEL are refused.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || std::string_view("<>\"\\^`{|}").find(c) != std::string_view::npos;
}

bool is_port(std::string_view text) {
    // Capping the length at five digits before std::stoi keeps the conversion in range; "65536"
    // passes the length test but then fails the comparison.
    if (text.empty() || text.size() > 5) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return std::stoi(std::string(text)) <= 65535;
}

}  // namespace

std::optional<AddressParts> parse_address_parts(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), is_forbidden)) return std::nullopt;
    const std::size_t scheme_end = text.find("://");
    // A text that begins with "://" has no scheme and is refused.
    if (scheme_end == std::string_view::npos || scheme_end == 0) return std::nullopt;
    const std::string_view scheme = text.substr(0, scheme_end);
    const char first = scheme[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) ||
        !std::all_of(scheme.begin(), scheme.end(), is_scheme_character))
        return std::nullopt;

    AddressParts parts;
    parts.scheme = text::ascii_lower(scheme);
    std::string_view rest = text.substr(scheme_end + 3);
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // When there is no '/', find returns npos and min makes the whole rest the authority, leaving
    // the path empty.
    const std::size_t authority_end = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, authority_end);
    parts.path = std::string(rest.substr(authority_end));

    // rfind means the last '@' separates user from host: "u@v@h" gives user "u@v" and host "h".
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        parts.user = std::string(authority.substr(0, at));
        authority = authority.substr(at + 1);
    }
    std::string_view port;
    // Inside brackets, colons belong to the address: "[::1]:8080" gives host "[::1]" and port
    // "8080".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        parts.host = std::string(authority.substr(0, close + 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) return std::nullopt;
            port = after.substr(1);
            if (!is_port(port)) return std::nullopt;
            parts.port = std::string(port);
        }
    } else {
        // Without brackets the first colon splits host from port, so "h:1:2" yields port "1:2",
        // which fails is_port.
        const std::size_t colon = authority.find(':');
        parts.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            if (!is_port(port)) return std::nullopt;
            parts.port = std::string(port);
        }
    }
    if (parts.host.empty() || parts.host == "[]") return std::nullopt;
    return parts;
}

}  // namespace orindel
