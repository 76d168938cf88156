#include "app/page_links.h"

#include "app/platform/text.h"

namespace orindel {

namespace {

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text::ascii_lower(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::string origin_of(std::string_view url) {
    size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return "";
    std::string scheme = text::ascii_lower(url.substr(0, scheme_end));
    if (scheme != "http" && scheme != "https") return "";
    size_t authority = scheme_end + 3;
    size_t end = url.find_first_of("/?#", authority);
    std::string_view host = url.substr(authority, end == std::string_view::npos ? url.size() - authority : end - authority);
    // A user part ("user@host") would let an address look like the service's.
    if (host.empty() || host.find('@') != std::string_view::npos) return "";
    return scheme + "://" + text::ascii_lower(host);
}

LinkTarget link_target(std::string_view service_origin, std::string_view uri) {
    // A window the page opens starts empty before it loads its page.
    if (uri == "about:blank") return LinkTarget::Window;
    std::string origin = origin_of(uri);
    if (!origin.empty() && !service_origin.empty() && origin == service_origin) return LinkTarget::Window;
    if (!origin.empty() || starts_with_ascii_nocase(uri, "mailto:")) return LinkTarget::SystemOpener;
    return LinkTarget::Nowhere;
}

}  // namespace orindel
