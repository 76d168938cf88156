// Where the main window opens: the first size made to fit the work area, and
// a remembered place kept only where the user can still reach it.
#include <gtest/gtest.h>

#include "app/platform/json_file.h"
#include "app/platform/path_text.h"
#include "app/window_geometry.h"
#include "support/temp_dir.h"

namespace orindel {
namespace {

constexpr WindowRect LAPTOP{0, 0, 1366, 728};    // 1366×768 less a 40-pixel panel
constexpr WindowRect DESKTOP{0, 27, 1920, 1053};  // 1920×1080 less a top bar

TEST(WindowGeometry, TheWindowOpensWhereTheUserCanReachAllOfIt) {
    struct Case {
        const char* what;
        std::optional<WindowRect> remembered;
        WindowRect work_area;
        WindowRect opens;
    } cases[] = {
        {"the first size fits a large screen, centred", std::nullopt, DESKTOP, {320, 153, 1280, 800}},
        {"on a small screen it shrinks to the work area less a margin", std::nullopt, LAPTOP, {43, 16, 1280, 696}},
        {"a remembered place is kept", WindowRect{100, 80, 1000, 600}, DESKTOP, {100, 80, 1000, 600}},
        {"a remembered size larger than this screen shrinks to it", WindowRect{0, 0, 1900, 1000}, LAPTOP,
         {0, 0, 1366, 728}},
        {"a place on a screen that is gone is centred again", WindowRect{2500, 100, 1000, 600}, DESKTOP,
         {460, 253, 1000, 600}},
        {"a title bar above the work area is brought back", WindowRect{100, -300, 1000, 600}, DESKTOP,
         {460, 253, 1000, 600}},
        {"a window too small to be one the user left is no place", WindowRect{10, 10, 50, 40}, DESKTOP,
         {320, 153, 1280, 800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opening_window_rect(c.remembered, 1280, 800, c.work_area), c.opens) << c.what;
}

// An absent file, malformed JSON, a non-object, a missing or non-numeric field and an x of 1e12
// all read as no remembered rectangle rather than an error, while what write_window_rect writes
// reads back unchanged.
TEST(WindowGeometry, WindowJsonHoldsTheRectangleOrIsIgnored) {
    test::TempDir dir;
    const std::string file = path_text(dir / "window.json");
    EXPECT_EQ(read_window_rect(file), std::nullopt);
    write_window_rect(file, {12, 34, 1000, 700});
    EXPECT_EQ(read_window_rect(file), (WindowRect{12, 34, 1000, 700}));
    for (const char* text : {"{", "[]", R"({"x": 1, "y": 2, "width": 3})", R"({"x": 1, "y": 2, "width": "3", "height": 4})",
                             R"({"x": 1e12, "y": 2, "width": 3, "height": 4})"}) {
        // Each text replaces the file's whole content, so each read sees only that text.
        test::write_file(path_from_text(file), text);
        EXPECT_EQ(read_window_rect(file), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace orindel
