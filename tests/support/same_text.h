#pragma once
// Comparing texts too large for GoogleTest's line diff, whose edit distance
// grows with the square of the line count: a failure names both lengths and
// the first differing offset with a little of each text around it.
#include <gtest/gtest.h>

#include <string_view>

namespace orindel::test {

::testing::AssertionResult same_text(std::string_view actual, std::string_view expected);

}  // namespace orindel::test
