// The one-pass reading of the text at a path against the general reader: a
// table of documents that matter, then generated and mutated events compared
// with the tree reading.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "app/platform/json_path.h"

namespace orindel {
namespace {

using nlohmann::json;

// The path candidates[0].content.parts[0].text: the first element of each array, then the named
// member.
constexpr JsonStep GEMINI_PATH[] = {JsonStep::member("candidates"), JsonStep::first_element(),
                                    JsonStep::member("content"),    JsonStep::member("parts"),
                                    JsonStep::first_element(),      JsonStep::member("text")};
// The path choices[0].delta.content.
constexpr JsonStep OPENAI_PATH[] = {JsonStep::member("choices"), JsonStep::first_element(),
                                    JsonStep::member("delta"), JsonStep::member("content")};
// A one-step path, used for the table of edge cases.
constexpr JsonStep A_PATH[] = {JsonStep::member("a")};

// What the general reader makes of the text: the whole tree, then the path.
std::optional<std::string> by_the_tree(std::string_view text, std::span<const JsonStep> path) {
    // Parsing without a callback and without exceptions gives a discarded value for malformed
    // text, which becomes nullopt, as json_text_at returns for text it refuses.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    const json* node = &document;
    for (const JsonStep& step : path) {
        if (step.kind == JsonStep::Kind::Member) {
            if (!node->is_object()) return std::nullopt;
            // With duplicate names, the cases expect the last one to count, and this lookup must
            // see the same.
            auto found = node->find(std::string(step.name));
            if (found == node->end()) return std::nullopt;
            node = &*found;
        } else {
            // A first-element step needs a non-empty array, so "candidates":[] gives nullopt.
            if (!node->is_array() || node->empty()) return std::nullopt;
            node = &node->front();
        }
    }
    // Only a string at the end of the path counts; a number, null, array or object there gives
    // nullopt.
    if (!node->is_string()) return std::nullopt;
    return node->get<std::string>();
}

void expect_agrees(std::string_view text, std::span<const JsonStep> path) {
    // An ASSERT failure here only returns from this helper, which is why the generated-events test
    // checks HasFatalFailure. PrintToString shows the text with control bytes escaped.
    ASSERT_EQ(json_text_at(text, path), by_the_tree(text, path)) << testing::PrintToString(std::string(text));
}

// Each case is checked both against its expected result and against by_the_tree. 1e400 and a 1
// followed by 400 zeros lie beyond a double's range and are refused, while -1e-400 and a 1
// followed by 200 zeros are accepted. 100000 nested brackets must be read through, and one missing
// ']' makes the whole document invalid even though "a" follows.
TEST(JsonPath, ReadsTheTextAtThePathAsTheGeneralReaderDoes) {
    struct Case {
        std::string text;
        std::optional<std::string> found;
    } cases[] = {
        {R"({"a":"x"})", "x"},
        {" \t\r\n{ \"a\" :\n\"x\" } \n", "x"},
        {R"({"a":""})", ""},
        {R"({"a":"q\"b\\s\/f\b\f\n\r\t"})", "q\"b\\s/f\b\f\n\r\t"},
        {R"({"a":"\u00e9\u3042\ud83d\ude00\u0000."})", std::string("\u00e9\u3042\U0001F600\0.", 11)},
        {"{\"a\":\"\u00e9\u3042\U0001F600\"}", "\u00e9\u3042\U0001F600"},
        {R"({"\u0061":"escaped name"})", "escaped name"},
        // Of several members of one name the last counts, whatever it holds.
        {R"({"a":"first","b":1,"a":"last"})", "last"},
        {R"({"a":"text","a":null})", std::nullopt},
        {R"({"a":7,"a":"text"})", "text"},
        // Values off the path are checked all the same.
        {R"({"b":[1,-0,2.5e-3,1E+2,true,false,null,{},[],{"c":[{}]}],"a":"x"})", "x"},
        {R"({"a":"x","b":[1,]})", std::nullopt},
        {R"({"a":"x","b":01})", std::nullopt},
        {R"({"a":"x","b":+1})", std::nullopt},
        {R"({"a":"x","b":1.})", std::nullopt},
        {R"({"a":"x","b":.5})", std::nullopt},
        {R"({"a":"x","b":1e})", std::nullopt},
        {R"({"a":"x","b":-})", std::nullopt},
        {R"({"a":"x","b":True})", std::nullopt},
        {R"({"a":"x","b":nul})", std::nullopt},
        {R"({"a":"x","b":1e400})", std::nullopt},  // outside a double's range
        {R"({"a":"x","b":-1e-400})", "x"},         // only rounds to zero
        {"{\"a\":\"x\",\"b\":1" + std::string(400, '0') + "}", std::nullopt},
        {"{\"a\":\"x\",\"b\":1" + std::string(200, '0') + "}", "x"},
        {R"({"a":"x","b":{"c":1,}})", std::nullopt},
        {R"({"a":"x","b":{"c" 1}})", std::nullopt},
        {R"({"a":"x",})", std::nullopt},
        {R"({"a":"x"} {})", std::nullopt},
        {R"({"a":"x"})" "\v", std::nullopt},
        {R"({"a":"x"} // note)", std::nullopt},
        {R"({'a':'x'})", std::nullopt},
        {"{\"a\":\"tab\there\"}", std::nullopt},
        {"{\"a\":\"x\xC3\x28\"}", std::nullopt},          // invalid UTF-8
        {"{\"a\":\"\xED\xA0\x80\"}", std::nullopt},       // a surrogate written in UTF-8
        {R"({"a":"\ud800"})", std::nullopt},
        {R"({"a":"\udc00"})", std::nullopt},
        {R"({"a":"\ud800\u0041"})", std::nullopt},
        {R"({"a":"\x41"})", std::nullopt},
        {R"({"a":"\u12g4"})", std::nullopt},
        {R"({"a":"\u12"})", std::nullopt},
        {R"({"a":"end\)", std::nullopt},
        {"\xEF\xBB\xBF{\"a\":\"after a byte-order mark\"}", "after a byte-order mark"},
        {"\xEF\xBB{\"a\":\"x\"}", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {R"(["a"])", std::nullopt},
        {R"({"a":["x"]})", std::nullopt},
        {R"({"b":"x"})", std::nullopt},
        {"{\"b\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"a\":\"deep\"}", "deep"},
        {"{\"b\":" + std::string(100000, '[') + std::string(99999, ']') + ",\"a\":\"deep\"}", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_text_at(c.text, A_PATH), c.found) << testing::PrintToString(c.text);
        expect_agrees(c.text, A_PATH);
    }
}

// Only first elements are followed, so text in a second part or a second candidate is not found. A
// later "candidates" replaces an earlier one, so an empty array after it gives nullopt.
TEST(JsonPath, FollowsFirstElementsAndNestedMembers) {
    struct Case {
        std::string text;
        std::optional<std::string> found;
    } cases[] = {
        {R"({"candidates":[{"content":{"parts":[{"text":"Hi"}],"role":"model"},"index":0}],"usageMetadata":{"n":3}})",
         "Hi"},
        {R"({"candidates":[{"content":{"parts":[{"text":"one"},{"text":"two"}]}},{"content":{}}]})", "one"},
        {R"({"candidates":[{"content":{"parts":[{"inlineData":{}},{"text":"second"}]}}]})", std::nullopt},
        {R"({"candidates":[{"finishReason":"SAFETY"},{"content":{"parts":[{"text":"x"}]}}]})", std::nullopt},
        {R"({"candidates":[]})", std::nullopt},
        {R"({"candidates":{"0":{}}})", std::nullopt},
        {R"({"candidates":[{"content":{"parts":[{"text":"x"}]}}],"candidates":[]})", std::nullopt},
        {R"({"candidates":[{"content":{"parts":[{"text":"x"}]}}],"candidates":[{"content":{"parts":[{"text":"y"}]}}]})",
         "y"},
        {R"({"candidates":[{"content":{"parts":[{"text":"x","text":"z"}]}}]})", "z"},
        {R"({"error":{"code":400,"message":"bad","status":"INVALID_ARGUMENT"}})", std::nullopt},
        {R"({"candidates":[{"content":{"parts":[{"text":"x"}]}},]})", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_text_at(c.text, GEMINI_PATH), c.found) << c.text;
        expect_agrees(c.text, GEMINI_PATH);
    }
}

// Random events shaped like the services' (near the path, with duplicate and
// escaped names, every kind of value), then the same with a few bytes changed.
class EventMaker {
public:
    // Seeding mt19937 makes every run produce the same events.
    explicit EventMaker(unsigned seed) : random_(seed) {}

    std::string event(std::span<const JsonStep> path) { return value_on(path, 0); }

    // Makes 1 to 3 edits, each replacing, inserting or deleting one byte at a random place. The
    // new byte comes from JSON punctuation, escape letters, digits, the letters of the keywords, a
    // control byte and some non-ASCII bytes.
    std::string mutated(std::string text) {
        static const std::string alphabet = "\"\\{}[]:,. \t\nu0123456789eE+-atrufnl/\x01\xC3\xA9\xED\xA0\x80";
        const int edits = 1 + pick(3);
        // The loop stops early if deletions have emptied the text, since pick(0) would have no
        // range to draw from.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
            const char c = alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
            switch (pick(3)) {
                case 0: text[at] = c; break;
                case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: text.erase(at, 1);
            }
        }
        return text;
    }

private:
    // Draws uniformly from 0 to n-1, so n must be at least 1; the callers pass a non-empty size or
    // a size plus one.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    std::string name_of(std::string_view name) {
        if (name == "text" && pick(4) == 0) return "\"\\u0074ext\"";
        return "\"" + std::string(name) + "\"";
    }

    // Joins 0 to 4 pieces. Each piece is a valid fragment of a JSON string, so the result is
    // always valid until it is mutated.
    std::string string_value() {
        static const char* pieces[] = {"plain", " ", "\\n", "\\\"", "\\\\", "\\/", "\\u00e9", "\\ud83d\\ude00",
                                       "\xE3\x81\x82", "\\u0000", "\\t", "x"};
        std::string out = "\"";
        for (int n = pick(5); n > 0; --n) out += pieces[pick(12)];
        return out + "\"";
    }

    std::string scalar() {
        static const char* scalars[] = {"0", "-1", "12.5", "3e2", "-0.0E-1", "true", "false", "null", "1e999"};
        // Half the scalars are strings. "1e999" is beyond a double's range, so an event holding it
        // is invalid for both readers wherever it appears.
        return pick(2) ? string_value() : scalars[pick(9)];
    }

    std::string any_value(int depth) {
        // Beyond depth 3, or one time in three, the value is a scalar. Otherwise it is an array or
        // an object of 0 to 2 items, with random strings as member names.
        if (depth > 3 || pick(3) == 0) return scalar();
        std::string out;
        const int n = pick(3);
        if (pick(2)) {
            out = "[";
            for (int k = 0; k < n; ++k) out += (k ? "," : "") + any_value(depth + 1);
            return out + "]";
        }
        out = "{";
        for (int k = 0; k < n; ++k) out += (k ? "," : "") + string_value() + ":" + any_value(depth + 1);
        return out + "}";
    }

    // A value that mostly follows the path, sometimes not.
    std::string value_on(std::span<const JsonStep> path, int depth) {
        // At the end of the path, five values in six are strings. Any other value makes the tree
        // reading give nullopt.
        if (path.empty()) return pick(6) ? string_value() : any_value(depth);
        // One step in ten is replaced by a random value, so the path breaks there.
        if (pick(10) == 0) return any_value(depth);
        const std::string inner = value_on(path.subspan(1), depth + 1);
        const std::string blank = pick(4) ? "" : " \n";
        // For a first-element step, the path's value comes first, followed by 0 to 2 random
        // elements.
        if (path.front().kind == JsonStep::Kind::FirstElement) {
            std::string out = "[" + blank + inner;
            for (int n = pick(3); n > 0; --n) out += "," + any_value(depth + 1);
            return out + blank + "]";
        }
        std::vector<std::string> members;
        for (int n = pick(3); n > 0; --n) members.push_back(string_value() + ":" + any_value(depth + 1));
        // The path's member goes at a random place among 0 to 2 random members, with optional
        // blanks around its colon.
        members.insert(members.begin() + pick(static_cast<int>(members.size()) + 1),
                       name_of(path.front().name) + blank + ":" + blank + inner);
        // If the repeated name lands after the path's member, it decides the result, and its value
        // may or may not follow the path.
        if (pick(5) == 0)  // the same name again, before or after
            members.insert(members.begin() + pick(static_cast<int>(members.size()) + 1),
                           name_of(path.front().name) + ":" + (pick(2) ? value_on(path.subspan(1), depth + 1)
                                                                       : any_value(depth + 1)));
        std::string out = "{" + blank;
        for (std::size_t k = 0; k < members.size(); ++k) out += (k ? "," : "") + members[k];
        return out + blank + "}";
    }

    std::mt19937 random_;
};

TEST(JsonPath, AgreesWithTheGeneralReaderOnGeneratedEvents) {
    // With seed 19 and 20000 rounds for each of the two paths, 40000 events are compared, each
    // also after one mutation.
    EventMaker maker(19);
    int with_text = 0;
    for (std::span<const JsonStep> path : {std::span<const JsonStep>(GEMINI_PATH), std::span<const JsonStep>(OPENAI_PATH)}) {
        for (int round = 0; round < 20000; ++round) {
            const std::string event = maker.event(path);
            expect_agrees(event, path);
            // with_text counts the unmutated events in which the tree finds a string, so that the
            // final check can require more than a quarter of them.
            if (by_the_tree(event, path)) ++with_text;
            expect_agrees(maker.mutated(event), path);
            // Stops at the first disagreement instead of reporting the same fault thousands of
            // times.
            if (testing::Test::HasFatalFailure()) return;
        }
    }
    // The generator reaches the text often enough for the comparison to mean something.
    EXPECT_GT(with_text, 10000);
}

}  // namespace
}  // namespace orindel
