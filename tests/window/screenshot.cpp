// Saves what the X window titled argv[1] shows as a binary PPM picture at
// argv[2]. Exits 0 when saved, 1 when no such window exists, 2 on any other
// failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "find_window.h"

namespace {

// The 8-bit value of the colour channel that `mask` selects in `pixel`.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long top = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE OUTPUT.ppm\n", argv[0]);
        return 2;
    }
    const std::string output = argv[2];
    return orindel::test::with_titled_window(argv[1], [&](Display* display, Window window) {
        XWindowAttributes attributes;
        XImage* image = nullptr;
        if (XGetWindowAttributes(display, window, &attributes))
            image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image) {
            std::fprintf(stderr, "cannot read the window's picture\n");
            return 2;
        }
        std::ofstream out(output, std::ios::binary);
        out << "P6\n" << image->width << ' ' << image->height << "\n255\n";
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y);
                const char rgb[3] = {static_cast<char>(channel(pixel, image->red_mask)),
                                     static_cast<char>(channel(pixel, image->green_mask)),
                                     static_cast<char>(channel(pixel, image->blue_mask))};
                out.write(rgb, 3);
            }
        }
        XDestroyImage(image);
        return out.good() ? 0 : 2;
    });
}
