// libFuzzer harness for the fix merge. Built and run by fuzz/run_fix_fuzz.sh.
//
// The input is split at its first two NUL bytes into a control part, the
// original text and the AI text (missing parts are empty). The control part
// picks the mode and the file path. For every input:
// - the merge of the two texts must not crash;
// - every line of the result is a line of one of the two texts;
// - merging the original with itself gives its lines joined with LF;
// - on small inputs, the line comparison agrees with the plain reference
//   implementation, and its blocks cover both texts in order.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/text.h"
#include "app/services/fix/code_fix.h"
#include "app/services/fix/line_matcher.h"
#include "support/reference_line_matcher.h"

namespace {

using orindel::SystemName;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fix_fuzz: %s\n", what);
        std::abort();
    }
}

std::string joined(const std::vector<std::string_view>& lines) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text.push_back('\n');
        text.append(lines[k]);
    }
    return text;
}

std::vector<std::string_view> normalized_views(const std::vector<std::string_view>& lines,
                                               std::vector<std::string>& storage) {
    storage.clear();
    for (std::string_view line : lines) storage.push_back(orindel::normalize_line(line));
    return std::vector<std::string_view>(storage.begin(), storage.end());
}

void check_blocks(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    orindel::LineMatcher matcher(a, b);
    const auto matching = matcher.matching_blocks();
    if (a.size() * b.size() <= 40000) require(matching == orindel::test::reference_matching_blocks(a, b), "blocks differ from the reference");
    std::size_t i = 0, j = 0;
    for (const orindel::LineBlock& block : orindel::LineMatcher(a, b).blocks()) {
        require(block.a_start == i && block.b_start == j, "blocks leave a gap");
        require(block.a_end >= block.a_start && block.b_end >= block.b_start, "block runs backwards");
        if (block.kind == orindel::BlockKind::Equal) {
            require(block.a_end - block.a_start == block.b_end - block.b_start, "equal block of unequal sizes");
            for (std::size_t k = 0; k < block.a_end - block.a_start; ++k)
                require(a[block.a_start + k] == b[block.b_start + k], "equal block of differing lines");
        }
        i = block.a_end;
        j = block.b_end;
    }
    require(i == a.size() && j == b.size(), "blocks do not reach the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    const std::string_view control = input.substr(0, first);
    const std::string_view original = first == std::string_view::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string_view ai = second == std::string_view::npos ? "" : input.substr(second + 1);

    static const char* const MODES[] = {"safe", "auto", "other", "Safe"};
    static const char* const PATHS[] = {"", "a.py", "b.bat", "c.cpp", "d.css", "e.html", ".env", "dir.x\\f"};
    const unsigned char pick = control.empty() ? 0 : static_cast<unsigned char>(control[0]);
    const std::string_view mode = MODES[pick % 4];
    const std::string_view path = control.size() > 1 ? control.substr(1) : std::string_view(PATHS[(pick / 4) % 8]);
    const SystemName system = pick & 0x80 ? SystemName::Windows : SystemName::Other;

    const auto original_lines = orindel::text::split_lines(original);
    const auto ai_lines = orindel::text::split_lines(ai);

    const std::string merged = orindel::process_code_fix(original, ai, mode, path, system);
    // Lines hold no LF, so splitting at LF finds the result's lines again.
    std::set<std::string_view> known(original_lines.begin(), original_lines.end());
    known.insert(ai_lines.begin(), ai_lines.end());
    for (std::size_t start = 0; !merged.empty() && start <= merged.size();) {
        const std::size_t end = std::min(merged.find('\n', start), merged.size());
        require(known.count(std::string_view(merged).substr(start, end - start)) > 0, "a line from neither text");
        start = end + 1;
    }

    require(orindel::process_code_fix(original, original, mode, path, system) == joined(original_lines),
            "identical texts do not give the original back");

    std::vector<std::string> a_storage, b_storage;
    check_blocks(normalized_views(original_lines, a_storage), normalized_views(ai_lines, b_storage));
    return 0;
}
