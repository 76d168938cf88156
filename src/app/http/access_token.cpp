/*
 * Makes the start-time access token and decides for each request whether it may pass. Any `token`
 * query parameter must match wherever it appears; page files are served to reads without one;
 * reads of `/api/image` may use the query token; everything else needs a matching Bearer header.
 * All comparisons go through same_secret.
 */
#include "app/http/access_token.h"

#include <stdexcept>

#include "app/platform/random_bytes.h"
#include "app/platform/text.h"

namespace orindel {

namespace {

constexpr size_t TOKEN_BYTES = 32;

// The program's own pages and their resources, shown before any token is at
// hand (and after a reload, once the page has taken it out of the address).
bool is_page_path(std::string_view path) {
    return path == "/" || path == "/favicon.ico" || path == "/static" || path.starts_with("/static/");
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool bearer_matches(std::string_view header, std::string_view token) {
    header = trim_blanks(header);
    constexpr std::string_view scheme = "bearer ";
    // The scheme is matched regardless of case, so "Bearer ", "bearer " and "BEARER " all pass;
    // the token after it is trimmed of blanks and compared exactly.
    if (header.size() < scheme.size() || text::ascii_lower(header.substr(0, scheme.size())) != scheme) return false;
    return same_secret(trim_blanks(header.substr(scheme.size())), token);
}

}  // namespace

std::string make_access_token() {
    unsigned char bytes[TOKEN_BYTES];
    fill_random_bytes(bytes, sizeof bytes);
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string token;
    unsigned bits = 0;
    int count = 0;
    // Base64url without padding: each byte adds 8 bits, and each full group of 6 becomes one
    // character. 32 bytes are 256 bits, giving 42 characters with 4 bits left over.
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            token.push_back(alphabet[(bits >> count) & 63]);
        }
    }
    // The 4 leftover bits are shifted up to a full group with zeros below, making the 43rd
    // character.
    if (count > 0) token.push_back(alphabet[(bits << (6 - count)) & 63]);
    return token;
}

bool same_secret(std::string_view given, std::string_view secret) {
    // Every byte of the secret is looked at whatever the given text is.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    // A length mismatch already counts as a difference, but the loop still runs over the whole
    // secret, reading 0 past the end of the given text, so the time depends only on the secret's
    // length.
    for (size_t i = 0; i < secret.size(); ++i) {
        unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(secret[i]));
    }
    return difference == 0;
}

bool token_lets_in(const TokenInput& input, std::string_view token) {
    bool has_token = false;
    bool all_right = true;
    // Every `token` parameter is checked, not only the first: with ?token=right&token=wrong the
    // request is refused, even on a page path.
    for (const auto& [name, value] : input.query) {
        if (name != "token") continue;
        has_token = true;
        all_right &= same_secret(value, token);
    }
    if (has_token && !all_right) return false;
    bool reads = input.method == "GET" || input.method == "HEAD";
    if (reads && is_page_path(input.path)) return true;
    // Only reads of the image accept the query token; other API requests need the header even when
    // the query token is right.
    if (has_token && reads && input.path == "/api/image") return true;
    bool passed = false;
    // Each Authorization header is compared, none skipped after a match, and any one that matches
    // lets the request in.
    for (std::string_view header : input.authorization) passed |= bearer_matches(header, token);
    return passed;
}

}  // namespace orindel
