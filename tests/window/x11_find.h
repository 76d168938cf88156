#pragma once
// Finds a top-level X window by its exact title (the test helpers' way of
// telling the program's windows apart).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

inline bool x11_has_title(Display* display, Window window, const std::string& title) {
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) return false;
    bool same = std::string(reinterpret_cast<char*>(property.value), property.nitems) == title;
    XFree(property.value);
    return same;
}

inline Window x11_find_window(Display* display, Window top, const std::string& title) {
    if (x11_has_title(display, top, title)) return top;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = x11_find_window(display, children[i], title);
    if (children) XFree(children);
    return found;
}
