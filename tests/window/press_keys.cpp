// Gives the X window titled argv[1] the input focus and types the keys that
// follow, as a user at the keyboard would (XTest, so the events are not
// marked as sent by another client). A key is a key name such as "Return",
// "x" or "F1", optionally with modifiers: "ctrl+shift+f".
// Exits 0 once the keys were sent, 1 when no such window exists.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "find_window.h"

namespace {

KeySym key_named(const std::string& name) {
    if (name == "ctrl") return XK_Control_L;
    if (name == "shift") return XK_Shift_L;
    if (name == "alt") return XK_Alt_L;
    return XStringToKeysym(name.c_str());
}

void press(Display* display, const std::string& chord) {
    std::vector<KeyCode> codes;
    std::stringstream parts(chord);
    for (std::string part; std::getline(parts, part, '+');) {
        KeySym sym = key_named(part);
        if (sym == NoSymbol) { std::fprintf(stderr, "unknown key %s\n", part.c_str()); continue; }
        codes.push_back(XKeysymToKeycode(display, sym));
    }
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XFlush(display);
    usleep(50 * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TITLE KEY...\n", argv[0]);
        return 2;
    }
    return orindel::test::with_titled_window(argv[1], [&](Display* display, Window window) {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        usleep(100 * 1000);
        for (int i = 2; i < argc; ++i) press(display, argv[i]);
        return 0;
    });
}
