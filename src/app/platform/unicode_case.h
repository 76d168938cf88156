#pragma once
// Lower-casing and the case properties of single code points, after the
// Unicode Character Database, the same on every system: the tables are
// generated at build time (scripts/generate_unicode_case_tables.py), so no
// Unicode library is needed at run time. text.h lowers whole texts on it.
#include <cstddef>

namespace orindel::unicode {

inline constexpr char32_t CAPITAL_SIGMA = 0x03A3;
inline constexpr char32_t SMALL_SIGMA = 0x03C3;
inline constexpr char32_t SMALL_FINAL_SIGMA = 0x03C2;

// The full lower-case form of a code point in the root locale, outside any
// context: UnicodeData's simple mapping, or SpecialCasing's unconditional
// one where it has one (U+0130 lowers to U+0069 U+0307). A code point without
// a mapping stands for itself. U+03A3 gives U+03C3 here: whether it ends a
// word (and gives U+03C2) depends on its neighbours, which the caller knows.
struct LowerCase {
    char32_t code_points[3];
    std::size_t size;
};
LowerCase lower_code_point(char32_t code_point);

// The Cased and Case_Ignorable properties.
bool is_cased(char32_t code_point);
bool is_case_ignorable(char32_t code_point);

// The Unicode version of the tables, e.g. "15.0.0".
const char* unicode_version();

}  // namespace orindel::unicode
