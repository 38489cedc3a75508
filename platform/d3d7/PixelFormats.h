/*
 * Keeps the DirectDraw description of each PixelFormat and moves single pixels between memory and
 * 0xAARRGGBB. DescribeFormat holds the only table of masks: MatchFormat finds a format by
 * comparing a description against DescribeFormat of each candidate, so a mask changed there
 * changes what matches as well. ReadPixel and WritePixel look only at the byte width, leaving the
 * meaning of the bits to ToArgb and FromArgb.
 */
#pragma once
// The pixel formats of this layer's surfaces: their DirectDraw descriptions and single-pixel
// conversions to and from 0xAARRGGBB, for fills, clears, GetPixel and the slow paths of copies.
#include <cstdint>
#include <cstring>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/Raster.h"

namespace d3d7 {

// The X formats' top bits are padding, so DescribeFormat leaves DDPF_ALPHAPIXELS off them.
inline bool HasAlpha(PixelFormat format) {
    return format == PixelFormat::A8R8G8B8 || format == PixelFormat::A4R4G4B4;
}

// memcpy lets at be unaligned; any format not 4 bytes wide is read as 2, zero-extended into the
// low half.
inline uint32_t ReadPixel(PixelFormat format, const uint8_t* at) {
    if (BytesPerPixel(format) == 4) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// A 2-byte format keeps only the low 16 bits of pixel; the upper half is dropped.
inline void WritePixel(PixelFormat format, uint8_t* at, uint32_t pixel) {
    if (BytesPerPixel(format) == 4) {
        std::memcpy(at, &pixel, 4);
    } else {
        uint16_t v = uint16_t(pixel);
        std::memcpy(at, &v, 2);
    }
}

// A stored pixel as 0xAARRGGBB, by the colour rules of ColorRules.h.
inline uint32_t ToArgb(PixelFormat format, uint32_t p) {
    switch (format) {
    case PixelFormat::R5G6B5:
        return FromR5G6B5(p & 0xFFFF);
    case PixelFormat::X1R5G5B5:
        return FromX1R5G5B5(p & 0xFFFF);
    case PixelFormat::A4R4G4B4:
        return FromA4R4G4B4(p & 0xFFFF);
    case PixelFormat::X8R8G8B8:
        // TargetXByte is ORed over whatever the stored padding byte holds.
        return TargetXByte | p;
    case PixelFormat::A8R8G8B8:
        return p;
    }
    return p;
}

// 0xAARRGGBB as the format stores it, narrowed by the same rules.
inline uint32_t FromArgb(PixelFormat format, uint32_t c) {
    switch (format) {
    case PixelFormat::R5G6B5:
        return ToR5G6B5(c);
    case PixelFormat::X1R5G5B5:
        // Red goes to bits 10-14, green to 5-9 and blue to 0-4, and bit 15 stays 0, as the masks
        // in DescribeFormat say.
        return Narrow5(RedOf(c)) << 10 | Narrow5(GreenOf(c)) << 5 | Narrow5(BlueOf(c));
    case PixelFormat::A4R4G4B4:
        // Each channel is scaled by Mul8 with 15 and packed alpha, red, green, blue from the top
        // nibble down.
        return Mul8(AlphaOf(c), 15) << 12 | Mul8(RedOf(c), 15) << 8 | Mul8(GreenOf(c), 15) << 4 | Mul8(BlueOf(c), 15);
    case PixelFormat::X8R8G8B8:
        return TargetXByte | c;
    case PixelFormat::A8R8G8B8:
        return c;
    }
    return c;
}

inline DDPIXELFORMAT DescribeFormat(PixelFormat format) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB | (HasAlpha(format) ? DDPF_ALPHAPIXELS : 0);
    // 2-byte formats report 16 bits, 4-byte formats 32.
    pf.dwRGBBitCount = DWORD(BytesPerPixel(format) * 8);
    switch (format) {
    case PixelFormat::R5G6B5:
        pf.dwRBitMask = 0xF800, pf.dwGBitMask = 0x07E0, pf.dwBBitMask = 0x001F;
        break;
    case PixelFormat::X1R5G5B5:
        pf.dwRBitMask = 0x7C00, pf.dwGBitMask = 0x03E0, pf.dwBBitMask = 0x001F;
        break;
    case PixelFormat::A4R4G4B4:
        pf.dwRBitMask = 0x0F00, pf.dwGBitMask = 0x00F0, pf.dwBBitMask = 0x000F, pf.dwRGBAlphaBitMask = 0xF000;
        break;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8:
        pf.dwRBitMask = 0x00FF0000, pf.dwGBitMask = 0x0000FF00, pf.dwBBitMask = 0x000000FF;
        if (format == PixelFormat::A8R8G8B8) pf.dwRGBAlphaBitMask = 0xFF000000;
        break;
    }
    return pf;
}

// The 16-bit Z buffer, the one depth format this device has.
inline DDPIXELFORMAT DescribeZ16() {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_ZBUFFER;
    pf.dwZBufferBitDepth = 16;
    pf.dwZBitMask = 0xFFFF;
    return pf;
}

inline bool IsZ16(const DDPIXELFORMAT& pf) {
    // A Z mask of 0 is accepted beside 0xFFFF; any flag besides DDPF_ZBUFFER makes the description
    // no match.
    return pf.dwFlags == DDPF_ZBUFFER && pf.dwZBufferBitDepth == 16 && (pf.dwZBitMask == 0xFFFF || pf.dwZBitMask == 0);
}

// The format a description names, matched by bit count, masks and the alpha flag.
inline bool MatchFormat(const DDPIXELFORMAT& pf, PixelFormat* format) {
    // Only RGB descriptions can match; no two candidates share both masks and alpha flag, so the
    // order of the list decides nothing.
    if (!(pf.dwFlags & DDPF_RGB)) return false;
    const PixelFormat all[] = {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8, PixelFormat::A8R8G8B8,
                               PixelFormat::A4R4G4B4, PixelFormat::X1R5G5B5};
    bool alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0;
    for (PixelFormat candidate : all) {
        DDPIXELFORMAT d = DescribeFormat(candidate);
        if (d.dwRGBBitCount != pf.dwRGBBitCount || d.dwRBitMask != pf.dwRBitMask || d.dwGBitMask != pf.dwGBitMask ||
            d.dwBBitMask != pf.dwBBitMask || HasAlpha(candidate) != alpha)
            continue;
        // The alpha mask is compared only for alpha formats, so a description without
        // DDPF_ALPHAPIXELS matches whatever its alpha mask field holds.
        if (alpha && d.dwRGBAlphaBitMask != pf.dwRGBAlphaBitMask) continue;
        *format = candidate;
        return true;
    }
    return false;
}

} // namespace d3d7
