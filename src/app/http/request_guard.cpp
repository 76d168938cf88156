#include "app/http/request_guard.h"

namespace orindel {

namespace {

std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool is_own_authority(std::string_view authority, int port) {
    std::string lower = lower_ascii(authority);
    std::string suffix = ":" + std::to_string(port);
    return lower == "127.0.0.1" + suffix || lower == "localhost" + suffix;
}

}  // namespace

std::optional<std::string> guard_refusal(const GuardInput& input) {
    if (!input.host || !is_own_authority(*input.host, input.port))
        return "このサービスは 127.0.0.1 または localhost 宛ての要求にのみ応答します。";
    if (input.origin) {
        std::string origin = lower_ascii(*input.origin);
        const std::string scheme = "http://";
        if (!origin.starts_with(scheme) || !is_own_authority(origin.substr(scheme.size()), input.port))
            return "他のサイトからの要求は受け付けません。";
    }
    if (input.sec_fetch_site && lower_ascii(*input.sec_fetch_site) == "cross-site")
        return "他のサイトからの要求は受け付けません。";
    return std::nullopt;
}

}  // namespace orindel
