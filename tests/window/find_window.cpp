#include "find_window.h"

#include <X11/Xutil.h>

#include <cstdio>

namespace orindel::test {

namespace {

bool has_title(Display* display, Window window, const std::string& title) {
    XTextProperty property;
    if (!XGetWMName(display, window, &property) || !property.value) return false;
    bool same = std::string(reinterpret_cast<char*>(property.value), property.nitems) == title;
    XFree(property.value);
    return same;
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
