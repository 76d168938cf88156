#include <gtest/gtest.h>

#include <set>

#include "app/http/access_token.h"

namespace orindel {
namespace {

const std::string TOKEN = "Abc-_0123456789abcdefghijklmnopqrstuvwxyzAB";
const std::string SAME_LENGTH_WRONG = "Abc-_0123456789abcdefghijklmnopqrstuvwxyzAC";

TEST(AccessToken, MadeFresh256BitURLSafeText) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string token = make_access_token();
        EXPECT_EQ(token.size(), 43u);  // 256 bits at 6 bits a character
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(AccessToken, SameSecret) {
    EXPECT_TRUE(same_secret(TOKEN, TOKEN));
    EXPECT_FALSE(same_secret(SAME_LENGTH_WRONG, TOKEN));
    EXPECT_FALSE(same_secret(TOKEN.substr(0, 42), TOKEN));
    EXPECT_FALSE(same_secret(TOKEN + "x", TOKEN));
    EXPECT_FALSE(same_secret("", TOKEN));
}

TEST(AccessToken, WhichRequestsPass) {
    using Kind = TokenDecision::Kind;
    using V = std::vector<std::string_view>;
    const std::string cookie = "orindel_token_4000=" + TOKEN;
    const std::string bearer = "Bearer " + TOKEN;
    const std::string in_query = "token=" + TOKEN;
    struct Case {
        std::string name, method, path, target;
        V authorization, cookie;
        Kind kind;
        std::string location;
    } cases[] = {
        {"nothing", "GET", "/api/init_state", "/api/init_state", {}, {}, Kind::Refuse, ""},
        {"header", "GET", "/api/init_state", "/api/init_state", {bearer}, {}, Kind::Pass, ""},
        {"header, scheme in other case", "POST", "/api/save", "/api/save", {"bearer " + TOKEN}, {}, Kind::Pass, ""},
        {"header, wrong token", "GET", "/api/init_state", "/api/init_state", {"Bearer " + SAME_LENGTH_WRONG}, {}, Kind::Refuse, ""},
        {"header, other scheme", "GET", "/api/init_state", "/api/init_state", {"Basic " + TOKEN}, {}, Kind::Refuse, ""},
        {"cookie", "GET", "/", "/", {}, {cookie}, Kind::Pass, ""},
        {"cookie among others", "GET", "/static/grep.html", "/static/grep.html", {}, {"a=1; " + cookie + "; b=2"}, Kind::Pass, ""},
        {"cookie of another port", "GET", "/", "/", {}, {"orindel_token_4001=" + TOKEN}, Kind::Refuse, ""},
        {"cookie, wrong token", "GET", "/", "/", {}, {"orindel_token_4000=" + SAME_LENGTH_WRONG}, Kind::Refuse, ""},
        {"query on the start page", "GET", "/", "/?" + in_query, {}, {}, Kind::Redirect, "/"},
        {"query, other parameters kept", "GET", "/static/grep.html", "/static/grep.html?a=1&" + in_query + "&b=x%20y",
         {}, {}, Kind::Redirect, "/static/grep.html?a=1&b=x%20y"},
        {"query, wrong token", "GET", "/", "/?token=" + SAME_LENGTH_WRONG, {}, {cookie}, Kind::Refuse, ""},
        {"query, twice with one wrong", "GET", "/", "/?" + in_query + "&token=x", {}, {}, Kind::Refuse, ""},
        {"query on an endpoint", "GET", "/api/init_state", "/api/init_state?" + in_query, {}, {}, Kind::Refuse, ""},
        {"query in a POST", "POST", "/", "/?" + in_query, {}, {}, Kind::Refuse, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TokenDecision decision = check_token({c.method, c.path, c.target, c.authorization, c.cookie, 4000}, TOKEN);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.location, c.location);
        if (c.kind == Kind::Redirect)
            EXPECT_EQ(decision.set_cookie, "orindel_token_4000=" + TOKEN + "; HttpOnly; SameSite=Strict; Path=/");
    }
}

}  // namespace
}  // namespace orindel
