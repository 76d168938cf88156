#pragma once
// Finding a top-level X window by its title, for the window test's helpers.
#include <X11/Xlib.h>

#include <functional>
#include <string>

namespace orindel::test {

// The first window below `top` (depth first, `top` included) whose WM_NAME
// is `title`; 0 when there is none.
Window find_window(Display* display, Window top, const std::string& title);

// Opens the display, finds the window titled `title` and returns what `work`
// returns for it; returns 1 when there is no such window and 2 (with a
// message) when the display cannot be opened.
int with_titled_window(const std::string& title, const std::function<int(Display*, Window)>& work);

}  // namespace orindel::test
