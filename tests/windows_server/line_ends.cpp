/*
 * Converts LF line ends to CR LF, and checks that a text holds only CR LF pairs, naming the first
 * stray byte.
 */
#include "windows_server/line_ends.h"

namespace orindel::test {

std::string with_crlf(std::string_view text) {
    std::string result;
    for (char c : text) {
        // An LF that already has a CR before it gets another one, so "\r\n" becomes "\r\r\n".
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

::testing::AssertionResult has_only_crlf_line_ends(std::string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        const bool lone_lf = text[at] == '\n' && (at == 0 || text[at - 1] != '\r');
        // A CR in the last byte counts as alone, so "a\r" fails at byte 1.
        const bool lone_cr = text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
        if (lone_lf || lone_cr)
            return ::testing::AssertionFailure() << (lone_lf ? "an LF without CR" : "a CR without LF") << " at byte "
                                                 << at << " of:\n" << text;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace orindel::test
