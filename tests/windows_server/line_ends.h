#pragma once
// Windows line ends in the files that the Windows server writes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orindel::test {

// `text` with every LF written as CR LF: an expected text of the Linux tests
// as the Windows build writes it.
std::string with_crlf(std::string_view text);

// Every LF of `text` has a CR before it, and no CR stands alone; the failure
// names the first byte that breaks this.
::testing::AssertionResult has_only_crlf_line_ends(std::string_view text);

}  // namespace orindel::test
