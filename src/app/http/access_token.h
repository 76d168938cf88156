#pragma once
// The secret that every request must carry, made anew at every start, so
// that of all the accounts that can reach 127.0.0.1 only the user who
// started the program (and the window it opens) reaches the service.
//
// A request carries it as "Authorization: Bearer TOKEN" or in the cookie
// orindel_token_PORT (the port in the name keeps two running copies from
// overwriting each other's cookie in one browser). The start address holds
// it as the query parameter `token`; a GET of a page with the right one is
// sent on, without the parameter, with the cookie set.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orindel {

// 256 bits from the system's random source as URL-safe text (43 characters
// of letters, digits, "-" and "_").
std::string make_access_token();

// Compares in time that does not depend on where the texts differ.
bool same_secret(std::string_view given, std::string_view secret);

std::string token_cookie_name(int port);

struct TokenInput {
    std::string_view method;
    std::string_view path;  // decoded, without the query
    // The decoded query parameters, in their order.
    std::vector<std::pair<std::string_view, std::string_view>> query;
    std::vector<std::string_view> authorization;  // every such header
    std::vector<std::string_view> cookie;         // every Cookie header
    int port = 0;
};

struct TokenDecision {
    enum class Kind { Pass, Refuse, Redirect } kind = Kind::Refuse;
    std::string location;    // Redirect: the address without the token, encoded
    std::string set_cookie;  // Redirect: the Set-Cookie value
};

TokenDecision check_token(const TokenInput& input, std::string_view token);

// The detail text of the 403 answer.
inline constexpr const char* TOKEN_REFUSAL = "アクセストークンがないか、正しくありません。";

}  // namespace orindel
