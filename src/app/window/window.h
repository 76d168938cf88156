#pragma once
// The desktop window: a web view of one address. Linux uses GTK 3 with
// WebKitGTK (window_gtk.cpp); Windows the Edge web view, Edge in app mode or
// the default browser (window_windows.cpp).
#include <string>

namespace orindel {

struct WindowSpec {
    std::string title;
    std::string url;
    int width = 1280;   // the first size, where it fits the screen's work area
    int height = 800;
    // Where the main window's size and place are remembered between runs;
    // empty: not remembered.
    std::string geometry_file;
    bool developer_tools = false;
};

// Opens the window and runs its event loop on the calling (main) thread until
// the user closes it. Throws std::runtime_error when no window can be made.
void run_window(const WindowSpec& spec);

}  // namespace orindel
