/*
 * Reports where two texts first differ. same_text() finds the first differing byte with
 * std::mismatch, counts the line feeds before it for a line number, and shows up to 40 bytes of
 * each text through excerpt(), starting 20 bytes before that byte.
 */
#include "support/same_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace orindel::test {

namespace {

constexpr std::size_t SHOWN_BYTES = 40;

// Up to SHOWN_BYTES of `text` from `at`, with control bytes escaped so the
// message stays on one line.
std::string excerpt(std::string_view text, std::size_t at) {
    std::string shown = "\"";
    // A start past the end gives an empty excerpt rather than throwing.
    for (char c : text.substr(std::min(at, text.size()), SHOWN_BYTES)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\\' || c == '"') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

}  // namespace

::testing::AssertionResult same_text(std::string_view actual, std::string_view expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    // When one text is a prefix of the other the difference is where the shorter ends: "ab"
    // against "abc" gives byte 2.
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const std::size_t at = static_cast<std::size_t>(differ.first - actual.begin());
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(actual.begin(), differ.first, '\n'));
    // Starts 20 bytes before the difference, or at 0 when it is nearer the start; both excerpts
    // begin at the same offset.
    const std::size_t from = at - std::min(at, SHOWN_BYTES / 2);
    return ::testing::AssertionFailure()
           << "texts differ: actual " << actual.size() << " bytes, expected " << expected.size()
           << " bytes; first difference at byte " << at << " (line " << line << ")\n  actual:   "
           << excerpt(actual, from) << "\n  expected: " << excerpt(expected, from);
}

}  // namespace orindel::test
