#pragma once
// Where the main window opens: the size the program asks for, made to fit the
// screen's work area (the screen less its panels), or the size and place the
// user left it at, kept in window.json in the program's folder.
#include <string>
#include <optional>

#include <nlohmann/json.hpp>

namespace orindel {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

// The wanted size, shrunk to the work area less a margin where it is larger,
// centred on the work area.
WindowRect first_window_rect(int wanted_width, int wanted_height, const WindowRect& work_area);

// The remembered rectangle where it still fits the work area and shows enough
// of its title bar to be grabbed there; otherwise the first rectangle. A
// remembered size larger than the work area (another screen) is shrunk.
WindowRect opening_window_rect(const std::optional<WindowRect>& remembered, int wanted_width, int wanted_height,
                               const WindowRect& work_area);

// The rectangle of a window.json document, or nothing when it holds none.
std::optional<WindowRect> window_rect_of(const nlohmann::json& document);
nlohmann::ordered_json window_rect_document(const WindowRect& rect);

// window.json itself: a file that is missing or cannot be read is no
// remembered place; a failed write is logged and otherwise ignored (the next
// start opens at the first place).
std::optional<WindowRect> read_window_rect(const std::string& file);
void write_window_rect(const std::string& file, const WindowRect& rect);

}  // namespace orindel
