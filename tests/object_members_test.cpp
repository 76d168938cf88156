/*
 * Tests read_object_members, a quick reader that takes named members out of a JSON object whose
 * values are all strings. It answers nullopt for any other shape, leaving such text to the general
 * nlohmann reader. Whatever the quick reader accepts must be accepted by that reader with the same
 * values, and an absent member is marked by a discarded value. The last test checks this contract
 * on thousands of randomly broken bodies.
 */
#include <gtest/gtest.h>

#include <random>

#include "app/records/object_members.h"

namespace orindel {
namespace {

using nlohmann::json;

// The values come back in this order, one per name.
const std::vector<std::string_view> WANTED = {"original_code", "ai_code", "fix_mode"};

// What the general reader makes of the text, member by member; nothing when
// it refuses the text or the text is not an object.
std::optional<std::vector<json>> by_the_tree(std::string_view text) {
    // Without a callback and with exceptions off, a syntax error gives a discarded value instead
    // of throwing.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    std::vector<json> values;
    for (std::string_view name : WANTED) {
        auto member = document.find(std::string(name));
        // Absent members become discarded values, the way the quick reader marks them, so both
        // vectors line up index by index.
        values.push_back(member == document.end() ? json(json::value_t::discarded) : *member);
    }
    return values;
}

// Whatever the quick reader accepts, the general reader accepts with the
// same values.
void expect_agrees(std::string_view text) {
    std::optional<std::vector<json>> quick = read_object_members(text, WANTED);
    // Refusing is always allowed; only what the quick reader accepts is checked.
    if (!quick) return;
    std::optional<std::vector<json>> tree = by_the_tree(text);
    ASSERT_TRUE(tree.has_value()) << "accepted what the general reader refuses: " << testing::PrintToString(text);
    for (std::size_t k = 0; k < WANTED.size(); ++k) {
        // Presence is compared first, since a discarded value never compares equal, not even to
        // another discarded value.
        ASSERT_EQ((*quick)[k].is_discarded(), (*tree)[k].is_discarded()) << testing::PrintToString(text);
        if (!(*quick)[k].is_discarded()) {
            ASSERT_EQ((*quick)[k], (*tree)[k]) << testing::PrintToString(text);
        }
    }
}

TEST(ObjectMembers, ReadsObjectsOfStrings) {
    auto values = read_object_members(
        R"( {"original_code": "a\n\t\"b\"\\ \/ \u00e9\u3042 \ud83d\ude00", "extra": "x", "ai_code":"",
             "ai_code" : "last \u0000 wins"} )",
        WANTED);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ((*values)[0], "a\n\t\"b\"\\ / \u00e9\u3042 \U0001F600");
    EXPECT_EQ((*values)[1], std::string("last \0 wins", 11));
    EXPECT_TRUE((*values)[2].is_discarded());
    EXPECT_TRUE(read_object_members("{}", WANTED).has_value());
}

TEST(ObjectMembers, LeavesEveryOtherShapeToTheGeneralReader) {
    for (const char* text : {
             "", "[]", "\"text\"", "{", "{\"a\":\"b\"", "{\"a\":\"b\",}", "{\"a\" \"b\"}", "{\"a\":\"b\"} x",
             "{\"a\":1}", "{\"ai_code\":null}", "{\"a\":[\"b\"]}", "{\"a\":{}}", "{'a':'b'}",
             "\xEF\xBB\xBF{\"a\":\"b\"}",            // byte-order mark
             "{\"a\":\"\xC3\x28\"}",                 // invalid UTF-8
             "{\"a\":\"tab\there\"}",                // control byte inside a string
             "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00\"}", "{\"a\":\"\\ud800\\u0041\"}",  // broken surrogates
             "{\"a\":\"\\x41\"}", "{\"a\":\"\\u12g4\"}", "{\"a\":\"\\u12\"}", "{\"a\":\"end\\",
             "{\"a\":\"b\"}\v", "\f{}", "{\"a\":\"b\" /* note */}"}) {
        // Every text here must be refused. expect_agrees then returns at once, so it only checks
        // anything if the refusal check above has failed.
        EXPECT_FALSE(read_object_members(text, WANTED).has_value()) << testing::PrintToString(std::string(text));
        expect_agrees(text);
    }
}

TEST(ObjectMembers, AgreesWithTheGeneralReaderOnMutatedBodies) {
    const std::string body = json{{"filepath", "a\\b.py"}, {"original_code", "def f():\n\t\"x\" # \u00e9\n"},
                                  {"ai_code", "def f():\n    return '\U0001F600'\n"}, {"fix_mode", "auto"}}
                                 .dump(-1, ' ', false);
    const std::string escaped = json{{"original_code", "\u3042\U0001F600"}}.dump(-1, ' ', true);
    const std::string alphabet = "\"\\{}:, \t\nu0dDaA/\x01\xC3\xA9\xE3\x81\x82\xED\xA0\x80";
    std::mt19937 random(4);
    for (int round = 0; round < 20000; ++round) {
        std::string text = round % 2 ? body : escaped;
        const int edits = 1 + round % 3;
        for (int e = 0; e < edits; ++e) {
            // One to three edits per round replace, insert or delete a byte drawn from an alphabet
            // of JSON syntax, escape letters and assorted non-ASCII and control bytes.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
            const char c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
            switch (random() % 3) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: text.erase(at, 1);
            }
        }
        expect_agrees(text);
        // An ASSERT inside a helper only leaves the helper, so this stops the loop at the first
        // disagreement.
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace orindel
