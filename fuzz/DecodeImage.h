#pragma once
// One decode from memory, as the engine's picture loaders do it, then a read of every pixel (or
// of a grid over a large picture) so the sanitizers check the decoded buffer, and the kit's
// promises about a decoded picture.
#include "fuzz/Fail.h"
#include "platform/imagekit/Image.h"

namespace fuzz {

inline void DecodeAndRead(const uint8_t* data, size_t size, int format) {
    const imagekit::Image image(data, size, format);
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width == 0 && height == 0) return; // a failed decode
    if (width <= 0 || height <= 0) Fail("a decoded picture has a positive size");
    if (uint64_t(width) * uint64_t(height) > imagekit::MaxPixels) Fail("no picture beyond MaxPixels");

    // Every pixel up to a megapixel; beyond, about a thousand on each axis, edges included.
    const int stepX = width * int64_t(height) <= (1 << 20) ? 1 : width / 1024 + 1;
    const int stepY = width * int64_t(height) <= (1 << 20) ? 1 : height / 1024 + 1;
    unsigned sum = 0;
    auto touch = [&](int x, int y) {
        const imagekit::PixelColor c = image.GetPixelColor(x, y, true);
        if (!image.HasAlpha() && c.alpha != 0) Fail("alpha reads 0 on a picture without alpha");
        sum += c.red + c.green + c.blue + c.alpha;
    };
    for (int y = 0; y < height; y += stepY) {
        for (int x = 0; x < width; x += stepX) touch(x, y);
        touch(width - 1, y);
    }
    for (int x = 0; x < width; x += stepX) touch(x, height - 1);

    const int outside[][2] = {{-1, 0}, {0, -1}, {width, 0}, {0, height}, {width, height}};
    for (const auto& at : outside) {
        const imagekit::PixelColor c = image.GetPixelColor(at[0], at[1], true);
        if (c.red | c.green | c.blue | c.alpha) Fail("every byte is 0 outside the picture");
    }
    // Keeps the reads from being optimised away.
    volatile unsigned sink = sum;
    (void)sink;
}

} // namespace fuzz
