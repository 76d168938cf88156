/*
 * Checks the ini module. parse_ini reads text into a Document, and value_of looks keys up in it
 * and applies per-cent substitution; has_bare_percent judges single values, and write_ini sets out
 * the stored layout and must read back the same. ParseError and ValueError are tested too: their
 * messages must name the line or the key, but never show the text that failed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ini.h"

namespace orindel::ini {
namespace {

// One expected lookup: the value that value_of should give for this section and key.
struct Lookup {
    std::string section;
    std::string key;
    std::optional<std::string> value;  // nothing: absent
};

// Each case parses one file and checks every lookup. Keys match in any letter case, so "provider"
// and "PROVIDER" find the same value, while section names must match exactly. A failed check names
// the case, the section and the key.
TEST(IniReading, HandWrittenFilesReadByTheDialect) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<Lookup> lookups;
    } cases[] = {
        {"'=' and ':' with blanks, keys in any case, first delimiter splits",
         "[AI]\nprovider = openai\n[GEMINI]\nAPI_KEY:  abc  \nModel=x=y:z\n",
         {{"AI", "provider", "openai"}, {"AI", "PROVIDER", "openai"}, {"GEMINI", "api_key", "abc"},
          {"GEMINI", "Api_Key", "abc"}, {"GEMINI", "model", "x=y:z"}, {"OPENAI", "model", {}}}},
        {"section names keep their letter case", "[ai]\nprovider = openai\n",
         {{"AI", "provider", {}}, {"ai", "provider", "openai"}}},
        {"comment lines, but no comments at the end of a line",
         "# top\n[A]\n; semicolon\nk = v ; kept # kept too\n   # indented comment\n",
         {{"A", "k", "v ; kept # kept too"}}},
        {"deeper lines continue a value, empty lines inside it stay",
         "[A]\nk = first\n  second\n\n\tthird\nnext = n\n",
         {{"A", "k", "first\nsecond\n\nthird"}, {"A", "next", "n"}}},
        {"empty lines at the end of a value and comments inside it are dropped",
         "[A]\nk = a\n# between\n  b\n\n\n[B]\n", {{"A", "k", "a\nb"}}},
        {"indentation counts from the key line, not from the margin",
         "[A]\n  k = a\n  x = b\n   c\nz = d\n", {{"A", "k", "a"}, {"A", "x", "b\nc"}, {"A", "z", "d"}}},
        {"an indented header after a key continues its value", "[A]\nk = v\n  [B]\n",
         {{"A", "k", "v\n[B]"}, {"B", "k", {}}}},
        {"empty values read as empty, not as absent", "[A]\nk =\nm:\n", {{"A", "k", ""}, {"A", "m", ""}}},
        {"[DEFAULT] supplies keys that existing sections lack",
         "[A]\nk = own\n[DEFAULT]\nshared = d\nk = dk\n",
         {{"A", "shared", "d"}, {"A", "k", "own"}, {"DEFAULT", "k", "dk"}, {"B", "shared", {}}}},
        {"per-cent substitution",
         "[DEFAULT]\nd = dv\n[A]\npct = 50%%\nbase = /opt\npath = %(BASE)s/bin\n"
         "chain = %(path)s/tool\nfrom_default = %(d)s\nliteral = %%(base)s\n",
         {{"A", "pct", "50%"}, {"A", "path", "/opt/bin"}, {"A", "chain", "/opt/bin/tool"},
          {"A", "from_default", "dv"}, {"A", "literal", "%(base)s"}}},
        {"CR LF and lone CR end lines", "[A]\r\nk = v\r\n  w\rz = 1\r",
         {{"A", "k", "v\nw"}, {"A", "z", "1"}}},
        {"Unicode white space is trimmed",
         "[A]\n\u3000k\u3000=\u3000\u5024\u3000\n", {{"A", "k", "\u5024"}}},
        {"a header is everything up to the last ']'", "[a]b] tail\nk = v\n[C] note\nk = w\n",
         {{"a]b", "k", "v"}, {"C", "k", "w"}}},
        {"the same key in two sections", "[A]\nk = 1\n[B]\nk = 2\n", {{"A", "k", "1"}, {"B", "k", "2"}}},
        {"empty file", "", {{"AI", "provider", {}}}},
    };
    for (const Case& c : cases) {
        // Each case parses its own file, so no section or key carries over from one case to the
        // next.
        Document document = parse_ini(c.file);
        for (const Lookup& lookup : c.lookups)
            EXPECT_EQ(value_of(document, lookup.section, lookup.key), lookup.value)
                << c.what << ": [" << lookup.section << "] " << lookup.key;
    }
}

TEST(IniReading, FailuresNameTheLineAndNeverTheText) {
    struct Case {
        std::string file;
        std::size_t line;
        std::string reason;
    } cases[] = {
        {"\xEF\xBB\xBF[AI]\nprovider = x\n", 1, "byte-order mark"},
        {"secret-key = v\n[AI]\n", 1, "before the first section header"},
        {"# comment\n\n  secret-key = v\n", 3, "before the first section header"},
        {"[]\n", 1, "before the first section header"},
        {"[A]\nk = v\n[B]\n[A]\n", 4, "the section [A] is written twice"},
        {"[DEFAULT]\n[DEFAULT]\n", 2, "the section [DEFAULT] is written twice"},
        {"[A]\nk = 1\n\nK : 2\n", 4, "the key \"k\" is written twice in section [A]"},
        {"[A]\nk = 1\nsecret-key\n", 3, "neither a section header, a key line, a comment"},
        {"[A]\n = secret-key\n", 2, "no key"},
        {"[A]\nk = 1\nk2 = secret-key\xff\n", 3, "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            parse_ini(c.file);
            // Reaching this line means a bad file parsed without an error, which fails the case.
            ADD_FAILURE() << "parsed: " << c.file;
        } catch (const ParseError& failure) {
            EXPECT_EQ(failure.line(), c.line) << c.file;
            EXPECT_NE(failure.reason().find(c.reason), std::string::npos) << failure.reason();
            // "secret-key" is written into each offending line, so finding it in what() would mean
            // the message quoted the file's text.
            EXPECT_EQ(std::string(failure.what()).find("secret-key"), std::string::npos) << failure.what();
        }
    }
}

// Each value is stored with put and never parsed, so only value_of's substitution can reject it.
// The lookup asks for "K", yet the message must name the key as "k" and must not contain any part
// of the value.
TEST(IniSubstitution, ValuesThatCannotBeReadFailWithoutShowingThemselves) {
    const char* values[] = {"sk-secret-50%", "sk-secret-%d", "sk-secret-%(missing)s", "sk-secret-%(",
                            "sk-secret-%()s", "sk-secret-%(k)s"};
    for (const char* value : values) {
        Document document;
        document.section("A").put("k", value);
        try {
            value_of(document, "A", "K");
            ADD_FAILURE() << value;
        } catch (const ValueError& failure) {
            std::string message = failure.what();
            EXPECT_NE(message.find("\"k\" in section [A]"), std::string::npos) << message;
            EXPECT_EQ(message.find("sk-secret"), std::string::npos) << message;
        }
    }
}

// chain(n) sets k1 to kn each to "<" followed by a reference to the next key, and sets the last
// key to "end". With ten referring values, k1 becomes ten '<' and then "end". One more level makes
// value_of throw.
TEST(IniSubstitution, ReferencesNestTenLevelsDeep) {
    // k1 refers to k2, ..., each referring value is one level deeper.
    auto chain = [](int referring) {
        Document document;
        Section& section = document.section("A");
        for (int i = 1; i <= referring; ++i)
            section.put("k" + std::to_string(i), "<%(k" + std::to_string(i + 1) + ")s");
        section.put("k" + std::to_string(referring + 1), "end");
        return document;
    };
    EXPECT_EQ(value_of(chain(10), "A", "k1"), "<<<<<<<<<<end");
    EXPECT_THROW(value_of(chain(11), "A", "k1"), ValueError);
}

// A '%' is bare when it is neither doubled nor the start of a complete "%(name)s". "%(a)%%s" is
// bare because "%(a)" lacks its "s", and "%%%" leaves one lone percent. "%(a%b)s" is not bare,
// since a '%' may sit inside the name.
TEST(IniSubstitution, BarePercentRule) {
    struct Case {
        const char* value;
        bool bare;
    } cases[] = {
        {"", false},       {"plain", false},   {"100%%", false},  {"%(a)s", false},
        {"%(a)s%%", false}, {"%%(a)s", false}, {"%(a%b)s", false}, {"%", true},
        {"50%", true},     {"%d", true},       {"%(a)", true},    {"%()s", true},
        {"%(a)%%s", true}, {"%%%", true},
    };
    for (const Case& c : cases) EXPECT_EQ(has_bare_percent(c.value), c.bare) << c.value;
}

// On writing, [DEFAULT] moves to the front and keys are lower-cased. ':' becomes " = ", and the
// comment line is dropped. A continuation line is indented with a tab, and every section ends with
// an empty line. "%%" is written as stored, and an empty value keeps the blank after '='.
TEST(IniWriting, HandEditedFileIsWrittenInTheStoresLayout) {
    Document document = parse_ini(
        "; settings\n[GEMINI]\nAPI_KEY = k\nModel : m\n\n[EXTRA]\nMixed_Case=1\nlines = a\n  b\n"
        "[DEFAULT]\nd = %%\n[AI]\nprovider =\n");
    EXPECT_EQ(write_ini(document),
              "[DEFAULT]\nd = %%\n\n"
              "[GEMINI]\napi_key = k\nmodel = m\n\n"
              "[EXTRA]\nmixed_case = 1\nlines = a\n\tb\n\n"
              "[AI]\nprovider = \n\n");
}

// Each value is put, written, then parsed again. raw_value reads it without substitution, which is
// why "50%%" comes back unchanged. sections().size() staying 1 shows that an "[EXTRA]" inside a
// value never opened a section of its own.
TEST(IniWriting, StoredValuesReadBackAfterASave) {
    struct Case {
        std::string stored;
        std::string read_back;
    } cases[] = {
        {"plain", "plain"},
        {"  blanks at the ends  ", "blanks at the ends"},
        {"50%%", "50%%"},  // raw values are written raw
        {"two\nlines", "two\nlines"},
        {"line\n[EXTRA]\nk = v", "line\n[EXTRA]\nk = v"},
        // A CR is a line break when the file is read; written as one, it
        // cannot open a section of its own.
        {"cr\r[EXTRA]", "cr\n[EXTRA]"},
        {"crlf\r\nnext", "crlf\nnext"},
        {"ends in a break\n", "ends in a break"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Document document;
        document.section("A").put("k", c.stored);
        Document reread = parse_ini(write_ini(document));
        EXPECT_EQ(reread.raw_value("A", "k"), c.read_back) << c.stored;
        EXPECT_EQ(reread.sections().size(), 1u) << c.stored;
    }
}

// Putting x again replaces its value where it stands, so x keeps its first place with the value 4.
// New keys go to the end, sections keep the order of their first use, and DEFAULT is written first
// even though it was made last.
TEST(IniDocument, NewKeysGoToTheEndAndDefaultStandsFirst) {
    Document document;
    document.section("B").put("x", "1");
    document.section("A").put("y", "2");
    document.section("B").put("z", "3");
    document.section("B").put("x", "4");
    document.section("DEFAULT").put("d", "5");
    EXPECT_EQ(write_ini(document), "[DEFAULT]\nd = 5\n\n[B]\nx = 4\nz = 3\n\n[A]\ny = 2\n\n");
}

}  // namespace
}  // namespace orindel::ini
