/*
 * Decides the rectangle the main window opens at and stores it as JSON. opening_window_rect trusts
 * a remembered rectangle only when each side is at least SMALLEST and its title bar can still be
 * reached on the work area. Otherwise first_window_rect centres a size shrunk to fit.
 * window_rect_of and window_rect_document convert between the rectangle and a four-member JSON
 * object. read_window_rect treats a missing or unparsable file as no remembered place.
 */
#include "app/window_geometry.h"

#include <algorithm>
#include <exception>

#include "app/platform/error_log.h"
#include "app/platform/files.h"
#include "app/platform/json_file.h"

namespace orindel {

namespace {

// Room left around a window that had to shrink, so its edges stay in reach.
constexpr int MARGIN = 16;
// A window smaller than this is no place a user left it at.
constexpr int SMALLEST = 200;
// How much of the title bar must lie on the work area to be grabbed.
constexpr int GRAB_WIDTH = 120;
constexpr int GRAB_HEIGHT = 40;

}  // namespace

WindowRect first_window_rect(int wanted_width, int wanted_height, const WindowRect& work_area) {
    WindowRect rect;
    // For example, a 1366x728 work area with a wanted 1280x800 gives width min(1280, 1334)=1280
    // and height min(800, 696)=696; the max with 1 keeps a tiny work area from producing zero or
    // negative sizes.
    rect.width = std::max(1, std::min(wanted_width, work_area.width - 2 * MARGIN));
    rect.height = std::max(1, std::min(wanted_height, work_area.height - 2 * MARGIN));
    // Continuing the example, x = work.x + (1366-1280)/2 = work.x + 43 and y = work.y + 16.
    rect.x = work_area.x + (work_area.width - rect.width) / 2;
    rect.y = work_area.y + (work_area.height - rect.height) / 2;
    return rect;
}

WindowRect opening_window_rect(const std::optional<WindowRect>& remembered, int wanted_width, int wanted_height,
                               const WindowRect& work_area) {
    if (!remembered || remembered->width < SMALLEST || remembered->height < SMALLEST)
        return first_window_rect(wanted_width, wanted_height, work_area);
    WindowRect rect = *remembered;
    rect.width = std::min(rect.width, work_area.width);
    rect.height = std::min(rect.height, work_area.height);
    // At least GRAB_WIDTH pixels of the window must overlap the work area horizontally. Its top
    // edge, which stands for the title bar, must lie between the work area's top and GRAB_HEIGHT
    // above its bottom.
    const bool title_bar_reachable = rect.x + rect.width >= work_area.x + GRAB_WIDTH &&
                                     rect.x <= work_area.x + work_area.width - GRAB_WIDTH &&
                                     rect.y >= work_area.y &&
                                     rect.y <= work_area.y + work_area.height - GRAB_HEIGHT;
    // A window out of reach keeps its size, already shrunk to the work area, but is centred again.
    if (!title_bar_reachable) return first_window_rect(rect.width, rect.height, work_area);
    return rect;
}

std::optional<WindowRect> window_rect_of(const nlohmann::json& document) {
    if (!document.is_object()) return std::nullopt;
    WindowRect rect;
    for (auto [name, field] : {std::pair{"x", &rect.x}, {"y", &rect.y}, {"width", &rect.width}, {"height", &rect.height}}) {
        auto member = document.find(name);
        // A missing member, or one that is not an integer such as 12.5 or "12", makes the whole
        // rectangle absent.
        if (member == document.end() || !member->is_number_integer()) return std::nullopt;
        const auto value = member->get<long long>();
        // A value outside ±100000 rejects the whole document rather than being clamped, and keeps
        // the cast to int in range.
        if (value < -100000 || value > 100000) return std::nullopt;
        *field = static_cast<int>(value);
    }
    return rect;
}

nlohmann::ordered_json window_rect_document(const WindowRect& rect) {
    return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

std::optional<WindowRect> read_window_rect(const std::string& file) {
    // A missing file returns nothing without reading; any parse error in an existing file also
    // returns nothing.
    if (!files::exists_following_links(file)) return std::nullopt;
    try {
        return window_rect_of(read_json_file(file));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void write_window_rect(const std::string& file, const WindowRect& rect) {
    try {
        write_json_file(file, window_rect_document(rect));
    } catch (const std::exception& failure) {
        error_log().error("window.json の保存に失敗しました: " + std::string(failure.what()));
    }
}

}  // namespace orindel
