#pragma once
// Shared by the image kit's codecs; not part of the kit's interface.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace imagekit::detail {

// A decoded picture: RGBA bytes, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    int bpp = 0;
    int colorType = 0;
    std::vector<uint8_t> rgba;

    // Refuses an empty or oversized picture before allocating; pixels start transparent black.
    bool Allocate(uint64_t w, uint64_t h);
    uint8_t* Row(int y) { return rgba.data() + size_t(y) * size_t(width) * 4; }
};

// What an encoder writes: RGBA bytes, top row first.
struct PixelView {
    int width;
    int height;
    bool hasAlpha;
    const uint8_t* rgba;
    const uint8_t* Row(int y) const { return rgba + size_t(y) * size_t(width) * 4; }
};

bool DecodeBmp(const uint8_t* data, size_t size, Picture& out);
bool DecodeJpeg(const uint8_t* data, size_t size, Picture& out);
bool DecodePng(const uint8_t* data, size_t size, Picture& out);
bool DecodeTga(const uint8_t* data, size_t size, Picture& out);
bool DecodeJpeg2000(const uint8_t* data, size_t size, Picture& out);

// Writes the rows bottom first as blue, green, red (and alpha when bytesPerPixel is 4), each
// padded with zeros to rowBytes: the pixel layout BMP and TGA files share.
bool WriteBottomUpBgrRows(std::FILE* file, const PixelView& view, size_t bytesPerPixel, size_t rowBytes);

bool EncodeBmp(std::FILE* file, const PixelView& view);
bool EncodeJpeg(std::FILE* file, const PixelView& view, int quality);
bool EncodePng(std::FILE* file, const PixelView& view);
bool EncodeTga(std::FILE* file, const PixelView& view);

// A channel of `bits` bits (1 to 31) as a byte, to the nearest of 255 steps: the one rule by which
// every decoder widens short channels and narrows long samples.
inline uint8_t ChannelToByte(uint64_t value, unsigned bits) {
    const uint64_t maximum = (uint64_t(1) << bits) - 1;
    return uint8_t((value * 255 + maximum / 2) / maximum);
}

// Little-endian readers; the caller has checked the bounds.
inline uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace imagekit::detail
