#pragma once
// Finds a top-level X window by its exact title (the test helpers' way of
// telling the program's windows apart).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// The window's title as UTF-8: _NET_WM_NAME, which GTK sets, else WM_NAME
// (which holds compound text, not UTF-8, for titles outside Latin-1).
inline std::string x11_title(Display* display, Window window) {
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 4096, False, utf8_string, &type, &format, &count,
                           &after, &value) == Success && value) {
        std::string title(reinterpret_cast<char*>(value), count);
        XFree(value);
        if (type == utf8_string) return title;
    }
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) return "";
    std::string title(reinterpret_cast<char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

inline bool x11_has_title(Display* display, Window window, const std::string& title) {
    return x11_title(display, window) == title;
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
