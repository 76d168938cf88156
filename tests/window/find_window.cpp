/*
 * Finds an X window by its exact title and hands it to a caller's work. title_of reads
 * _NET_WM_NAME when it has the type UTF8_STRING and falls back to WM_NAME otherwise. find_window
 * compares the title of a window, then searches that window's children depth first and returns the
 * first match. with_titled_window opens the default display, searches from its default root
 * window, runs work only when a window was found and then closes the display, so the Display and
 * Window that work receives are valid only during that call.
 */
#include "find_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace orindel::test {

namespace {

// The window's title as UTF-8: _NET_WM_NAME, which GTK sets, else WM_NAME
// (which holds compound text, not UTF-8, for titles outside Latin-1).
std::string title_of(Display* display, Window window) {
    Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = nullptr;
    // The length of 4096 counts 32-bit units. A title is returned here only when the result's type
    // is UTF8_STRING; any other result falls through to WM_NAME.
    if (XGetWindowProperty(display, window, net_wm_name, 0, 4096, False, utf8_string, &type, &format, &count,
                           &after, &value) == Success && value) {
        std::string title(reinterpret_cast<char*>(value), count);
        XFree(value);
        if (type == utf8_string) return title;
    }
    XTextProperty property;
    // A window without a title reads as "", so an empty title would match it.
    if (!XGetWMName(display, window, &property) || !property.value) return "";
    std::string title(reinterpret_cast<char*>(property.value), property.nitems);
    XFree(property.value);
    return title;
}

bool has_title(Display* display, Window window, const std::string& title) {
    return title_of(display, window) == title;
}

}  // namespace

Window find_window(Display* display, Window top, const std::string& title) {
    if (has_title(display, top, title)) return top;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, top, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = find_window(display, children[i], title);
    if (children) XFree(children);
    return found;
}

int with_titled_window(const std::string& title, const std::function<int(Display*, Window)>& work) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    Window window = find_window(display, DefaultRootWindow(display), title);
    int result = window ? work(display, window) : 1;
    XCloseDisplay(display);
    return result;
}

}  // namespace orindel::test
