#pragma once
// The secret that every request must carry, made anew at every start, so
// that of all the accounts that can reach 127.0.0.1 only the user who
// started the program (and the window it opens) reaches the service.
//
// A request carries it as "Authorization: Bearer TOKEN". No cookie ever
// holds it: browsers send a cookie of 127.0.0.1 to every port of that host,
// so any other local server the user's browser visits would receive it.
//
// The start address holds it as the query parameter `token`; the page takes
// it from there into storage of its own origin and sends it as the header.
// The pages and their scripts (`/`, `/static/...`, the icon) are the
// program's own files, holding nothing of the user's, and are handed out
// without it, so that a reload, after the page took the token out of the
// address bar, still finds its scripts. Pictures shown by `<img>` cannot
// carry a header: `/api/image` also takes the token as its query parameter.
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

struct TokenInput {
    std::string_view method;
    std::string_view path;  // decoded, without the query
    // The decoded query parameters, in their order.
    std::vector<std::pair<std::string_view, std::string_view>> query;
    std::vector<std::string_view> authorization;  // every such header
};

// Whether the request may pass. A `token` parameter that is present must be
// right wherever it appears, even where it is not needed.
bool token_lets_in(const TokenInput& input, std::string_view token);

// The detail text of the 403 answer.
inline constexpr const char* TOKEN_REFUSAL = "アクセストークンがないか、正しくありません。";

}  // namespace orindel
