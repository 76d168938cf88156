/*
 * Checks that append_json_escaped appends exactly the characters that dump_json writes between the
 * quotes of a JSON string, and that json_escaped_size predicts that length. Fixed strings cover
 * control bytes, quotes, backslashes, multibyte and malformed UTF-8, and 2000 seeded random mixes
 * follow.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/platform/json_text.h"

namespace orindel {
namespace {

// The inside of the string that dump_json writes for `text`.
std::string dumped_inside(std::string_view text) {
    // Dropping the first and last character removes the quotes; for "" the dump is two quotes,
    // which leaves an empty inside.
    std::string quoted = dump_json(nlohmann::json(std::string(text)));
    return quoted.substr(1, quoted.size() - 2);
}

void expect_escaped_like_dump(std::string_view text) {
    // The "<" already in out shows that the call appends rather than replaces, which is why the
    // size check subtracts one.
    std::string out = "<";
    append_json_escaped(out, text);
    EXPECT_EQ(out, "<" + dumped_inside(text)) << testing::PrintToString(std::string(text));
    EXPECT_EQ(json_escaped_size(text), out.size() - 1) << testing::PrintToString(std::string(text));
}

TEST(JsonText, EscapesStringsExactlyLikeTheSerializer) {
    std::string every_ascii_byte;
    for (int c = 0; c < 0x80; ++c) every_ascii_byte.push_back(static_cast<char>(c));
    for (std::string_view text : {std::string_view(""), std::string_view("plain text of some length"),
                                  std::string_view(every_ascii_byte), std::string_view("\"quoted\" \\ back\\slash"),
                                  std::string_view("\xE3\x81\x82\xF0\x9F\x98\x80\x7F"),
                                  std::string_view("bad \xC3\x28 and cut \xE3\x81"),  // replaced, as dump_json does
                                  std::string_view("\x01\x1f\b\f\n\r\t", 7)})
        expect_escaped_like_dump(text);

    const std::vector<std::string> pieces = {"a", "bc", "\"", "\\", "\n", "\t", "\x01", "\x1f", "\x7f", " ",
                                             "/", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "0123456789"};
    // The fixed seed makes every run draw the same texts, so a failure repeats.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // round % 50 gives 0 to 49 pieces, so each length occurs 40 times over the 2000 rounds.
        for (int k = 0; k < round % 50; ++k) text += pieces[random() % pieces.size()];
        expect_escaped_like_dump(text);
    }
}

}  // namespace
}  // namespace orindel
