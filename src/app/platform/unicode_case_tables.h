#pragma once
// The tables behind unicode_case.h. scripts/generate_unicode_case_tables.py
// writes their contents into the build folder from the Unicode Character
// Database at build time; only unicode_case.cpp reads them.
#include <cstdint>
#include <span>

namespace orindel::unicode::tables {

// Code points first..last that lower by adding `delta`: all of them when
// `step` is 1, else first, first + 2, ... (alternating upper and lower case).
// Sorted, and no run's span overlaps another's.
struct LowerRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint32_t step;
};

// A code point that lowers to more than one code point (unconditionally).
struct MultipleLower {
    char32_t code_point;
    char32_t lowered[3];
    std::uint32_t size;
};

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The version of the Unicode Character Database the tables come from.
extern const char UNICODE_VERSION[];

extern const std::span<const LowerRun> LOWER_RUNS;
extern const std::span<const MultipleLower> MULTIPLE_LOWERS;  // sorted by code point
// Sorted, disjoint ranges of the Cased and Case_Ignorable properties.
extern const std::span<const CodePointRange> CASED;
extern const std::span<const CodePointRange> CASE_IGNORABLE;

}  // namespace orindel::unicode::tables
