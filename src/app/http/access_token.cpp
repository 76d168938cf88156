#include "app/http/access_token.h"

#include <sys/random.h>

#include <stdexcept>

#include "app/platform/text.h"

namespace orindel {

namespace {

constexpr size_t TOKEN_BYTES = 32;

bool is_page_path(std::string_view path) {
    return path == "/" || path == "/static" || path.starts_with("/static/");
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool bearer_matches(std::string_view header, std::string_view token) {
    header = trim_blanks(header);
    constexpr std::string_view scheme = "bearer ";
    if (header.size() < scheme.size() || text::ascii_lower(header.substr(0, scheme.size())) != scheme) return false;
    return same_secret(trim_blanks(header.substr(scheme.size())), token);
}

bool cookie_matches(std::string_view header, std::string_view name, std::string_view token) {
    bool matched = false;
    while (!header.empty()) {
        size_t end = header.find(';');
        std::string_view pair = trim_blanks(header.substr(0, end));
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos || trim_blanks(pair.substr(0, eq)) != name) continue;
        matched |= same_secret(trim_blanks(pair.substr(eq + 1)), token);
    }
    return matched;
}

// Every byte but the unreserved ones (and "/" in a path) as %XX.
std::string percent_encoded(std::string_view text, bool is_path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '_' || c == '.' || c == '~' || (is_path && c == '/')) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 15]);
        }
    }
    return out;
}

}  // namespace

std::string make_access_token() {
    unsigned char bytes[TOKEN_BYTES];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) throw std::runtime_error("no random source for the access token");
        filled += static_cast<size_t>(got);
    }
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string token;
    unsigned bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            token.push_back(alphabet[(bits >> count) & 63]);
        }
    }
    if (count > 0) token.push_back(alphabet[(bits << (6 - count)) & 63]);
    return token;
}

bool same_secret(std::string_view given, std::string_view secret) {
    // Every byte of the secret is looked at whatever the given text is.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (size_t i = 0; i < secret.size(); ++i) {
        unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(secret[i]));
    }
    return difference == 0;
}

std::string token_cookie_name(int port) { return "orindel_token_" + std::to_string(port); }

TokenDecision check_token(const TokenInput& input, std::string_view token) {
    TokenDecision decision;
    bool has_token = false;
    bool all_right = true;
    std::string kept;
    for (const auto& [name, value] : input.query) {
        if (name == "token") {
            has_token = true;
            all_right &= same_secret(value, token);
            continue;
        }
        kept += kept.empty() ? "?" : "&";
        kept += percent_encoded(name, false) + "=" + percent_encoded(value, false);
    }
    if (has_token && input.method == "GET" && is_page_path(input.path)) {
        if (!all_right) return decision;
        decision.kind = TokenDecision::Kind::Redirect;
        decision.location = percent_encoded(input.path, true) + kept;
        decision.set_cookie = token_cookie_name(input.port) + "=" + std::string(token) +
                              "; HttpOnly; SameSite=Strict; Path=/";
        return decision;
    }
    bool passed = false;
    for (std::string_view header : input.authorization) passed |= bearer_matches(header, token);
    std::string name = token_cookie_name(input.port);
    for (std::string_view header : input.cookie) passed |= cookie_matches(header, name, token);
    if (passed) decision.kind = TokenDecision::Kind::Pass;
    return decision;
}

}  // namespace orindel
