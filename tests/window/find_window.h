#pragma once
// Finding a top-level X window by its title, for the window test's helpers.
#include <X11/Xlib.h>

#include <string>

namespace orindel::test {

// The first window below `top` (depth first, `top` included) whose WM_NAME
// is `title`; 0 when there is none.
Window find_window(Display* display, Window top, const std::string& title);

}  // namespace orindel::test
