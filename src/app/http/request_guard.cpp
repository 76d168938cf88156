/*
 * Checks the Host, Origin and Sec-Fetch-Site values against the service's own loopback authority
 * and port. It also scans the raw head for fields sent with an empty value.
 */
#include "app/http/request_guard.h"

#include "app/platform/text.h"

namespace orindel {

namespace {

// The match ignores case but needs the exact port. For port 8080, "LOCALHOST:8080" passes, while
// "localhost" and "localhost:80" fail.
bool is_own_authority(std::string_view authority, int port) {
    std::string lower = text::ascii_lower(authority);
    std::string suffix = ":" + std::to_string(port);
    return lower == "127.0.0.1" + suffix || lower == "localhost" + suffix;
}

}  // namespace

std::optional<std::string> guard_refusal(const GuardInput& input) {
    const std::string not_addressed = "このサービスは 127.0.0.1 または localhost 宛ての要求にのみ応答します。";
    const std::string other_site = "他のサイトからの要求は受け付けません。";
    // No Host value, two Host values, or any host other than the two loopback names gets the first
    // refusal text.
    if (input.host.size() != 1 || !is_own_authority(input.host[0], input.port)) return not_addressed;
    if (input.origin.size() > 1 || input.sec_fetch_site.size() > 1) return other_site;
    if (!input.origin.empty()) {
        std::string origin = text::ascii_lower(input.origin[0]);
        const std::string scheme = "http://";
        if (!origin.starts_with(scheme) || !is_own_authority(origin.substr(scheme.size()), input.port))
            return other_site;
    }
    if (!input.sec_fetch_site.empty()) {
        std::string site = text::ascii_lower(input.sec_fetch_site[0]);
        if (site != "same-origin" && site != "none") return other_site;
    }
    return std::nullopt;
}

bool head_has_empty_field(std::string_view head, std::string_view name) {
    size_t end = head.find("\r\n\r\n");
    // Cuts at the blank line but keeps its first CRLF, so the last field line keeps its line end
    // and body bytes are never scanned.
    if (end != std::string_view::npos) head = head.substr(0, end + 2);
    std::string wanted = text::ascii_lower(name);
    size_t line_start = head.find('\n');  // after the request line
    // `line_start` points at the '\n' before each field line. A line without a colon is skipped.
    while (line_start != std::string_view::npos && line_start + 1 < head.size()) {
        size_t line_end = head.find('\n', line_start + 1);
        std::string_view line = head.substr(line_start + 1, line_end == std::string_view::npos
                                                                ? std::string_view::npos
                                                                : line_end - line_start - 1);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && text::ascii_lower(line.substr(0, colon)) == wanted) {
            std::string_view value = line.substr(colon + 1);
            // A value of only spaces, tabs and the trailing CR counts as empty, as in "Origin:
            // \r".
            if (value.find_first_not_of(" \t\r") == std::string_view::npos) return true;
        }
        line_start = line_end;
    }
    return false;
}

}  // namespace orindel
