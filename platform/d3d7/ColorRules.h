#pragma once
// The software device's colour rules, in one place. Everything the rasteriser computes on colours
// goes through these: channels are widened to 8 bits on reading, all arithmetic (texture
// modulation, filtering, blending) is on 8-bit channels, and results are narrowed once on writing.
// No dithering anywhere.
#include <cstdint>

#include "platform/d3d7/Raster.h"

namespace d3d7 {

// The product of two 8-bit channels, rounded to nearest: round(a·b / 255). With t = a·b + 128,
// (t + (t >> 8)) >> 8 is exact for every a, b in 0..255 and equals (a·b + 127) / 255; a·b / 255
// never falls exactly half-way because 255 is odd. Mul8(x, 255) == x and Mul8(x, 0) == 0.
constexpr uint32_t Mul8(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// Widening by bit replication: the top bits repeat into the new low bits, so 0 stays 0 and the
// channel's maximum becomes 255.
constexpr uint32_t Widen4(uint32_t c) {
    return c * 17;
}
constexpr uint32_t Widen5(uint32_t c) {
    return (c << 3) | (c >> 2);
}
constexpr uint32_t Widen6(uint32_t c) {
    return (c << 2) | (c >> 4);
}

// Narrowing rounds to nearest: round(c·31 / 255) and round(c·63 / 255), the same rounding as
// Mul8. Narrow5(Widen5(x)) == x and Narrow6(Widen6(x)) == x for every x.
constexpr uint32_t Narrow5(uint32_t c) {
    return Mul8(c, 31);
}
constexpr uint32_t Narrow6(uint32_t c) {
    return Mul8(c, 63);
}

// The span loops narrow with one product each. A rounding high product, (c·k + 2^14) >> 15
// (pmulhrsw), gives Narrow5 with k = 3984 and Narrow6 with k = 8095; a plain high product,
// ((c + j)·k) >> 16 (pmulhuw, all SSE2 has), gives Narrow5 with j = 4, k = 7973 and Narrow6 with
// j = 2, k = 16193. Checked below for every c in 0..255, all the loops ever narrow.
constexpr int Narrow5Rounding = 3984, Narrow6Rounding = 8095;
constexpr int Narrow5Bias = 4, Narrow5High = 7973, Narrow6Bias = 2, Narrow6High = 16193;
constexpr bool NarrowingProductsHold() {
    for (uint32_t c = 0; c < 256; ++c) {
        const bool rounding = ((c * Narrow5Rounding + 16384) >> 15) == Narrow5(c) &&
                              ((c * Narrow6Rounding + 16384) >> 15) == Narrow6(c);
        const bool high = (((c + Narrow5Bias) * Narrow5High) >> 16) == Narrow5(c) &&
                          (((c + Narrow6Bias) * Narrow6High) >> 16) == Narrow6(c);
        if (!rounding || !high) return false;
    }
    return true;
}
static_assert(NarrowingProductsHold());

// Colours travel as 0xAARRGGBB with 8-bit channels.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr uint32_t AlphaOf(uint32_t c) {
    return c >> 24;
}
constexpr uint32_t RedOf(uint32_t c) {
    return (c >> 16) & 0xFF;
}
constexpr uint32_t GreenOf(uint32_t c) {
    return (c >> 8) & 0xFF;
}
constexpr uint32_t BlueOf(uint32_t c) {
    return c & 0xFF;
}

// Channel-wise Mul8: the texture stage's modulate.
constexpr uint32_t ModulateArgb(uint32_t x, uint32_t y) {
    return Argb(Mul8(AlphaOf(x), AlphaOf(y)), Mul8(RedOf(x), RedOf(y)), Mul8(GreenOf(x), GreenOf(y)),
                Mul8(BlueOf(x), BlueOf(y)));
}

// 16-bit pixels to 0xAARRGGBB. Formats without alpha read as opaque.
constexpr uint32_t FromR5G6B5(uint32_t p) {
    return Argb(255, Widen5(p >> 11), Widen6((p >> 5) & 63), Widen5(p & 31));
}
constexpr uint32_t FromX1R5G5B5(uint32_t p) {
    return Argb(255, Widen5((p >> 10) & 31), Widen5((p >> 5) & 31), Widen5(p & 31));
}
constexpr uint32_t FromA4R4G4B4(uint32_t p) {
    return Argb(Widen4(p >> 12), Widen4((p >> 8) & 15), Widen4((p >> 4) & 15), Widen4(p & 15));
}
// 0xAARRGGBB to R5G6B5; alpha is dropped.
constexpr uint32_t ToR5G6B5(uint32_t c) {
    return (Narrow5(RedOf(c)) << 11) | (Narrow6(GreenOf(c)) << 5) | Narrow5(BlueOf(c));
}

// The unused byte of an X8R8G8B8 target is written as 0xFF: such a target is opaque.
constexpr uint32_t TargetXByte = 0xFF000000u;

constexpr int BytesPerPixel(PixelFormat format) {
    return format == PixelFormat::X8R8G8B8 || format == PixelFormat::A8R8G8B8 ? 4 : 2;
}

} // namespace d3d7
