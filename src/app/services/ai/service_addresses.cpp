/*
 * Checks the base addresses of the AI services and joins them with method paths. An accepted base
 * must use https, or http only to a loopback host, and must carry no query, fragment or user.
 * Trailing slashes are then removed. Addresses from config.ini go through the same check, and a
 * refusal names the section. api_address appends a method path but drops its first segment when
 * the base path already ends with it.
 */
#include "app/services/ai/service_addresses.h"

#include <regex>
#include <stdexcept>

#include "app/config_manager.h"
#include "app/platform/text.h"
#include "app/services/ai/address_parts.h"

namespace orindel {

namespace {

// Throws std::invalid_argument when `text` is not an absolute address.
AddressParts parse_address(std::string_view text) {
    std::optional<AddressParts> parts = parse_address_parts(text);
    if (!parts) throw std::invalid_argument("not a valid address");
    return *parts;
}

bool is_loopback_host(const std::string& host) {
    // regex_match has to match the whole host: 127 followed by three dot-separated groups of one
    // to three digits.
    static const std::regex ipv4_loopback(R"(127\.\d{1,3}\.\d{1,3}\.\d{1,3})");
    // "localhost" is compared without regard to case; IPv6 loopback is recognised only as the
    // exact bracketed "[::1]", since the parsed host keeps its brackets.
    return text::ascii_lower(host) == "localhost" || host == "[::1]" || std::regex_match(host, ipv4_loopback);
}

std::string base_url_of(std::string_view section, std::string_view fallback) {
    std::string configured = config_manager.get(section, "BASE_URL");
    // An empty or absent BASE_URL falls back to the built-in address, which is not checked.
    if (configured.empty()) return std::string(fallback);
    try {
        return checked_base_url(configured);
    } catch (const std::invalid_argument& refusal) {
        // The refusal is thrown again with the section in front, so the message says which part of
        // config.ini to change.
        throw std::invalid_argument("base_url in section [" + std::string(section) + "] of config.ini: " +
                                    refusal.what());
    }
}

}  // namespace

std::string checked_base_url(std::string_view url) {
    AddressParts parsed = parse_address(url);
    if (parsed.scheme != "https" && !(parsed.scheme == "http" && is_loopback_host(parsed.host)))
        throw std::invalid_argument("only https addresses are accepted, and http only to a loopback host");
    if (parsed.query || parsed.fragment || parsed.user)
        throw std::invalid_argument("the address may not hold a query, a fragment or a user name");
    std::string checked(url);
    while (checked.ends_with('/')) checked.pop_back();
    return checked;
}

bool is_loopback_base_url(std::string_view base_url) {
    try {
        return is_loopback_host(parse_address(base_url).host);
    } catch (const std::invalid_argument&) {
        // A text that is not an address counts as not loopback.
        return false;
    }
}

std::string api_address(std::string_view base_url, std::string_view path) {
    // The first segment is cut at the second '/': "/v1/chat/completions" gives "/v1".
    std::string_view first_segment = path.substr(0, path.find('/', 1));
    std::size_t authority = base_url.find("://");
    std::size_t base_path = base_url.find('/', authority == std::string_view::npos ? 0 : authority + 3);
    if (base_path != std::string_view::npos && base_url.substr(base_path).ends_with(first_segment))
        path.remove_prefix(first_segment.size());
    return std::string(base_url).append(path);
}

// Each service reads BASE_URL from its own config section, "GEMINI" or "OPENAI".
std::string gemini_api_base_url() { return base_url_of("GEMINI", GEMINI_API_BASE_URL); }

std::string openai_api_base_url() { return base_url_of("OPENAI", OPENAI_API_BASE_URL); }

}  // namespace orindel
