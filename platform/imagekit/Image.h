#pragma once
// The image kit: pictures decoded from memory, read pixel by pixel, and written to files.
// No codec library header is visible from here.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagekit {

// Format codes, as the engine passes them.
constexpr int FormatBmp = 1;
constexpr int FormatJpeg = 2;
constexpr int FormatPng = 3;
constexpr int FormatTga = 4;
constexpr int FormatJpeg2000 = 5; // a JP2 file or a raw codestream, told apart by the kit

// Colour types reported by GetColorType.
constexpr int ColorTypeGrey = 0;
constexpr int ColorTypeRgb = 2;
constexpr int ColorTypePalette = 3;
constexpr int ColorTypeAlpha = 4; // any picture that carries an alpha channel

// No picture is wider or taller than MaxSide pixels, the largest side a texture has, so none
// takes more than MaxPixels (1 GiB of RGBA). Decoders check a header's size against this before
// they allocate or decode anything: a few bytes of header can claim a far larger picture.
constexpr uint64_t MaxSide = 16384;
constexpr uint64_t MaxPixels = MaxSide * MaxSide;
constexpr bool WithinLimits(uint64_t width, uint64_t height) {
    return width <= MaxSide && height <= MaxSide;
}

struct PixelColor {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha; // the pixel's alpha when asked for and the picture has alpha, else 0
};

class Image {
public:
    Image() = default;
    // Decodes; on failure the image is empty (width and height 0).
    Image(const uint8_t* data, size_t size, int format);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetBpp() const { return bpp; }
    int GetColorType() const { return colorType; }
    bool HasAlpha() const { return colorType == ColorTypeAlpha; }

    // y = 0 is the bottom row. Outside the picture every byte is 0.
    PixelColor GetPixelColor(int x, int y, bool withAlpha) const {
        PixelColor c{0, 0, 0, 0};
        if (unsigned(x) >= unsigned(width) || unsigned(y) >= unsigned(height)) return c;
        const uint8_t* p = pixels.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
        c.red = p[0];
        c.green = p[1];
        c.blue = p[2];
        if (withAlpha && colorType == ColorTypeAlpha) c.alpha = p[3];
        return c;
    }

    // Takes rows of blue, green, red (, alpha) bytes, bottom row first unless flip is set.
    // bpp is 32 (with alpha) or 24.
    bool CreateFromArray(const uint8_t* array, int arrayWidth, int arrayHeight, int arrayBpp,
                         int bytesPerRow, bool flip);

    // Writes the picture as BMP, JPEG (quality 90), PNG or TGA by format code.
    bool Save(const char* fileName, int format) const;

private:
    int width = 0;
    int height = 0;
    int bpp = 0;
    int colorType = 0;
    std::vector<uint8_t> pixels; // red, green, blue, alpha; top row first
};

} // namespace imagekit
