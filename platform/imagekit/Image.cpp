#include "platform/imagekit/Image.h"

#include "platform/imagekit/Codec.h"

#include <cstdio>
#include <new>

namespace imagekit {

namespace detail {

bool Picture::Allocate(uint64_t w, uint64_t h) {
    if (w == 0 || h == 0 || !WithinLimits(w, h)) return false;
    width = int(w);
    height = int(h);
    rgba.assign(size_t(w * h * 4), 0);
    return true;
}

} // namespace detail

Image::Image(const uint8_t* data, size_t size, int format) {
    if (!data || size == 0) return;
    detail::Picture picture;
    bool ok = false;
    try {
        switch (format) {
        case FormatBmp: ok = detail::DecodeBmp(data, size, picture); break;
        case FormatJpeg: ok = detail::DecodeJpeg(data, size, picture); break;
        case FormatPng: ok = detail::DecodePng(data, size, picture); break;
        case FormatTga: ok = detail::DecodeTga(data, size, picture); break;
        case FormatJpeg2000: ok = detail::DecodeJpeg2000(data, size, picture); break;
        default: break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok || picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4)
        return;
    width = picture.width;
    height = picture.height;
    bpp = picture.bpp;
    colorType = picture.colorType;
    pixels = std::move(picture.rgba);
}

bool Image::CreateFromArray(const uint8_t* array, int arrayWidth, int arrayHeight, int arrayBpp,
                            int bytesPerRow, bool flip) {
    if (!array || arrayWidth <= 0 || arrayHeight <= 0 || (arrayBpp != 24 && arrayBpp != 32)) return false;
    const int bytesPerPixel = arrayBpp / 8;
    if (int64_t(bytesPerRow) < int64_t(arrayWidth) * bytesPerPixel) return false;
    if (!WithinLimits(uint64_t(arrayWidth), uint64_t(arrayHeight))) return false;
    std::vector<uint8_t> converted;
    try {
        converted.resize(size_t(arrayWidth) * size_t(arrayHeight) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < arrayHeight; ++y) {
        // Unflipped arrays hold the bottom row first; ours holds the top row first.
        const int sourceRow = flip ? y : arrayHeight - 1 - y;
        const uint8_t* src = array + size_t(sourceRow) * size_t(bytesPerRow);
        uint8_t* dst = converted.data() + size_t(y) * size_t(arrayWidth) * 4;
        for (int x = 0; x < arrayWidth; ++x, src += bytesPerPixel, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = bytesPerPixel == 4 ? src[3] : 255;
        }
    }
    width = arrayWidth;
    height = arrayHeight;
    bpp = arrayBpp;
    colorType = arrayBpp == 32 ? ColorTypeAlpha : ColorTypeRgb;
    pixels = std::move(converted);
    return true;
}

bool Image::Save(const char* fileName, int format) const {
    if (!fileName || width <= 0 || height <= 0) return false;
    if (format != FormatBmp && format != FormatJpeg && format != FormatPng && format != FormatTga)
        return false;
    std::FILE* file = std::fopen(fileName, "wb");
    if (!file) return false;
    const detail::PixelView view{width, height, colorType == ColorTypeAlpha, pixels.data()};
    bool ok = false;
    switch (format) {
    case FormatBmp: ok = detail::EncodeBmp(file, view); break;
    case FormatJpeg: ok = detail::EncodeJpeg(file, view, 90); break;
    case FormatPng: ok = detail::EncodePng(file, view); break;
    case FormatTga: ok = detail::EncodeTga(file, view); break;
    }
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(fileName); // no half-written picture left behind
    return ok;
}

} // namespace imagekit
