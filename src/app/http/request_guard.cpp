#include "app/http/request_guard.h"

#include "app/platform/text.h"

namespace orindel {

namespace {

bool is_own_authority(std::string_view authority, int port) {
    std::string lower = text::ascii_lower(authority);
    std::string suffix = ":" + std::to_string(port);
    return lower == "127.0.0.1" + suffix || lower == "localhost" + suffix;
}

}  // namespace

std::optional<std::string> guard_refusal(const GuardInput& input) {
    if (!input.host || !is_own_authority(*input.host, input.port))
        return "このサービスは 127.0.0.1 または localhost 宛ての要求にのみ応答します。";
    if (input.origin) {
        std::string origin = text::ascii_lower(*input.origin);
        const std::string scheme = "http://";
        if (!origin.starts_with(scheme) || !is_own_authority(origin.substr(scheme.size()), input.port))
            return "他のサイトからの要求は受け付けません。";
    }
    if (input.sec_fetch_site && text::ascii_lower(*input.sec_fetch_site) == "cross-site")
        return "他のサイトからの要求は受け付けません。";
    return std::nullopt;
}

}  // namespace orindel
