/*
 * Answers case questions for single code points by binary search over the generated tables.
 * lower_code_point looks first for a lowering to several code points, then for a run that lowers
 * by a fixed delta, and otherwise returns the code point itself. The Cased and Case_Ignorable
 * tests look the point up in sorted range lists.
 */
#include "app/platform/unicode_case.h"

#include <algorithm>
#include <span>

#include "app/platform/unicode_case_tables.h"

namespace orindel::unicode {

namespace {

// The entry of sorted, disjoint `entries` whose span holds `code_point`.
template <typename Entry>
const Entry* entry_holding(std::span<const Entry> entries, char32_t code_point) {
    // partition_point finds the first entry whose last is not below the code point; since spans
    // are sorted and disjoint, only that entry can hold it, so checking its first decides.
    auto it = std::partition_point(entries.begin(), entries.end(),
                                   [&](const Entry& entry) { return entry.last < code_point; });
    return it != entries.end() && it->first <= code_point ? &*it : nullptr;
}

bool in_ranges(std::span<const tables::CodePointRange> ranges, char32_t code_point) {
    return entry_holding(ranges, code_point) != nullptr;
}

}  // namespace

LowerCase lower_code_point(char32_t code_point) {
    auto multiple = std::lower_bound(
        tables::MULTIPLE_LOWERS.begin(), tables::MULTIPLE_LOWERS.end(), code_point,
        [](const tables::MultipleLower& entry, char32_t wanted) { return entry.code_point < wanted; });
    // Multiple lowerings are looked up first, so a code point listed there is never lowered by a
    // run.
    if (multiple != tables::MULTIPLE_LOWERS.end() && multiple->code_point == code_point)
        return {{multiple->lowered[0], multiple->lowered[1], multiple->lowered[2]}, multiple->size};
    const tables::LowerRun* run = entry_holding(tables::LOWER_RUNS, code_point);
    // With step 2 only every other point lowers: for a run with first 0x100, 0x102 gives remainder
    // 0 and takes the delta, while 0x101 gives remainder 1 and stands for itself.
    if (run && (code_point - run->first) % run->step == 0)
        return {{static_cast<char32_t>(static_cast<std::int32_t>(code_point) + run->delta)}, 1};
    return {{code_point}, 1};
}

bool is_cased(char32_t code_point) { return in_ranges(tables::CASED, code_point); }

bool is_case_ignorable(char32_t code_point) { return in_ranges(tables::CASE_IGNORABLE, code_point); }

const char* unicode_version() { return tables::UNICODE_VERSION; }

}  // namespace orindel::unicode
