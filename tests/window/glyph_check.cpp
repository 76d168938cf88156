// Tells from a screenshot whether Japanese characters were drawn with their
// own glyphs or as the boxes that stand for a missing glyph.
//
// The page shows each sample character alone on a background of its own,
// exactly coloured. A character without a glyph is drawn as nothing (the
// web view's way) or as the same box as any other missing one, so an empty
// sample, or samples of different characters that look alike, mean no glyphs;
// real glyphs of different characters differ in many pixels.
//
// usage: glyph_check SCREENSHOT.ppm RRGGBB RRGGBB [RRGGBB...]
// (one background colour per sample). Exits 0 when every sample shows ink
// and no two samples look alike, 1 when they do not, 2 on bad input.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    unsigned long at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (static_cast<unsigned long>(p[0]) << 16) | (p[1] << 8) | p[2];
    }
};

bool read_ppm(const char* path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max_value = 0;
    in >> magic >> picture.width >> picture.height >> max_value;
    in.get();
    if (!in || magic != "P6" || max_value != 255 || picture.width <= 0 || picture.height <= 0) return false;
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    return static_cast<size_t>(in.gcount()) == picture.rgb.size();
}

// The area that the sample's background covers, and which of its pixels
// are drawn in another colour (the character's ink).
struct Sample {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<bool> ink;
    int ink_count = 0;
};

bool find_sample(const Picture& picture, unsigned long background, Sample& sample) {
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.at(x, y) == background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return false;
    sample = {left, top, right - left + 1, bottom - top + 1, {}, 0};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            bool inked = picture.at(x, y) != background;
            sample.ink.push_back(inked);
            sample.ink_count += inked;
        }
    return true;
}

// Pixels in which the two samples' ink differs, over the larger ink count.
double difference(const Sample& a, const Sample& b) {
    const int width = std::min(a.width, b.width), height = std::min(a.height, b.height);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differing += a.ink[static_cast<size_t>(y) * a.width + x] != b.ink[static_cast<size_t>(y) * b.width + x];
    return static_cast<double>(differing) / std::max(1, std::max(a.ink_count, b.ink_count));
}

constexpr double MIN_DIFFERENCE = 0.15;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SCREENSHOT.ppm RRGGBB RRGGBB [RRGGBB...]\n", argv[0]);
        return 2;
    }
    Picture picture;
    if (!read_ppm(argv[1], picture)) {
        std::fprintf(stderr, "%s is not a binary PPM picture\n", argv[1]);
        return 2;
    }
    std::vector<Sample> samples;
    for (int i = 2; i < argc; ++i) {
        Sample sample;
        if (!find_sample(picture, std::stoul(argv[i], nullptr, 16), sample)) {
            std::printf("no sample on a #%s background in the screenshot\n", argv[i]);
            return 1;
        }
        if (sample.ink_count == 0) {
            std::printf("the sample on #%s shows nothing\n", argv[i]);
            return 1;
        }
        samples.push_back(sample);
    }
    bool distinct = true;
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j) {
            double d = difference(samples[i], samples[j]);
            std::printf("samples on #%s and #%s: differing pixels %.2f times the larger ink\n", argv[i + 2],
                        argv[j + 2], d);
            if (d < MIN_DIFFERENCE) distinct = false;
        }
    if (!distinct) {
        std::printf("different characters look alike: they are drawn as boxes (no font with Japanese glyphs)\n");
        return 1;
    }
    return 0;
}
