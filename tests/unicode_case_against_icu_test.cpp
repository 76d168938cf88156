// The generated lower-casing tables against ICU, the reference on Linux:
// the program lowers text the same way on every system without ICU, so its
// tables must give what ICU's root-locale u_strToLower gives, code point by
// code point and in the contexts of the Final_Sigma rule.
#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/uversion.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <vector>

#include "app/platform/text.h"
#include "app/platform/unicode_case.h"

namespace orindel::text {
namespace {

// ICU's full lower-casing of valid UTF-8, root locale.
std::string icu_lower(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    std::vector<UChar> source(static_cast<std::size_t>(length) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(source.data(), static_cast<int32_t>(source.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    std::vector<UChar> lowered(static_cast<std::size_t>(length) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t lowered_length = u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), source.data(),
                                          length, "", &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lowered.data(), lowered_length, &status);
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

std::string utf8(char32_t code_point) {
    std::string out;
    append_code_point(out, code_point);
    return out;
}

std::string hex(char32_t code_point) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(code_point);
    return out.str();
}

// "U+3B1 U+3C2": a text spelt out, for the messages of differences.
std::string spelt_out(std::string_view text) {
    std::string out;
    for (std::size_t offset = 0; offset < text.size();) {
        if (!out.empty()) out += ' ';
        out += hex(next_code_point(text, offset));
    }
    return out;
}

// A difference between lower() and ICU on `text`, or nothing.
std::optional<std::string> difference(std::string_view text) {
    const std::string ours = lower(text), icus = icu_lower(text);
    if (ours == icus) return std::nullopt;
    return spelt_out(text) + " lowers to " + spelt_out(ours) + ", ICU gives " + spelt_out(icus);
}

bool is_surrogate(char32_t code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

const std::string CAPITAL_SIGMA = "\u03A3";
const std::string CAPITAL_ALPHA = "\u0391";

TEST(UnicodeCaseAgainstIcu, TablesAreOfIcusUnicodeVersion) {
    UVersionInfo version;
    u_getUnicodeVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(version, text);
    // ICU writes "15.0", the database "15.0.0".
    EXPECT_EQ(std::string(unicode::unicode_version()).rfind(text, 0), 0u)
        << "tables " << unicode::unicode_version() << ", ICU " << text;
}

// Every code point alone, lowered; and its Cased and Case_Ignorable
// properties, which the Final_Sigma rule and the search's anchors rest on.
TEST(UnicodeCaseAgainstIcu, EveryCodePointLowersAndIsCasedAsInIcu) {
    std::vector<std::string> differences;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (is_surrogate(c)) continue;
        if (auto found = difference(utf8(c))) differences.push_back(*found);
        const auto code_point = static_cast<UChar32>(c);
        if (unicode::is_cased(c) != static_cast<bool>(u_hasBinaryProperty(code_point, UCHAR_CASED)))
            differences.push_back(hex(c) + " Cased differs");
        if (unicode::is_case_ignorable(c) != static_cast<bool>(u_hasBinaryProperty(code_point, UCHAR_CASE_IGNORABLE)))
            differences.push_back(hex(c) + " Case_Ignorable differs");
        if (differences.size() >= 20) break;
    }
    EXPECT_EQ(differences, std::vector<std::string>{});
}

// Every code point beside a capital sigma, in the three places that tell how
// the rule sees it: as the letter before ("XΣ"), as something passed over
// before it ("ΑXΣ"), and after it ("ΑΣX").
TEST(UnicodeCaseAgainstIcu, EveryCodePointBesideASigmaAsInIcu) {
    std::vector<std::string> differences;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (is_surrogate(c)) continue;
        const std::string x = utf8(c);
        for (const std::string& text : {x + CAPITAL_SIGMA, CAPITAL_ALPHA + x + CAPITAL_SIGMA, CAPITAL_ALPHA + CAPITAL_SIGMA + x})
            if (auto found = difference(text)) differences.push_back(*found);
        if (differences.size() >= 20) break;
    }
    EXPECT_EQ(differences, std::vector<std::string>{});
}

TEST(UnicodeCaseAgainstIcu, FinalSigmaInWholeTexts) {
    for (std::string text : {
             "\u039F\u0394\u039F\u03A3",              // word-final
             "\u03A3",                                // alone
             "\u0391\u03A3'",                         // before an apostrophe
             "\u0391\u03A3\u0391",                    // before a letter
             "\u0391\u03A3.\u0392",                   // before a full stop and a letter
             "\u0391\u03A3'\u0391",                   // an apostrophe between letters
             "\u0391'\u03A3",                         // an apostrophe before it
             "\u0391\u03A3\u0301",                    // a combining mark after
             "\u0391\u0301\u0301\u03A3 \u03A3\u0391", // two marks before
             "\u03A3\u03A3\u03A3",
             "\u0391\u03A3\u00AD",                    // SOFT HYPHEN is case-ignorable
             "\u0391\u03A3\u0345",                    // cased and case-ignorable
             "\u0345\u03A3",
             "\u0130\u03A3",                          // lowers to two code points
             "\U00010400\u03A3 \u03A3\U00010400",     // cased letters beyond the BMP
             "1\u03A3 \u03A3\u03A3. \u039F\u0394\u039F\u03A3, \u039F\u0394\u039F\u03A3\u2019 \u00C0\u03A3\u00A8",
         })
        EXPECT_EQ(difference(text), std::nullopt);
}

// Random texts of sigmas, cased letters, case-ignorable and other code points
// in one to four UTF-8 bytes: the rule's scans across code points of every
// length, in both directions.
TEST(UnicodeCaseAgainstIcu, RandomMixedTexts) {
    const std::vector<char32_t> alphabet = {
        0x03A3, 0x03A3, 0x03A3, 0x0391, 0x03C3, 'A', 'z', ' ', '.', '\'', 0x00AD, 0x0301, 0x0345, 0x02B0,
        0x0130, 0x212A, 0x1E9E, 0x2019, 0x3000, 0x8A2D, 0x10400, 0x1D165, 0x1E900, 0xE0001, 0xFFFD, 0x00DF,
    };
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n) append_code_point(text, alphabet[pick(random)]);
        ASSERT_EQ(difference(text), std::nullopt);
    }
}

}  // namespace
}  // namespace orindel::text
