#pragma once
// The fast rasteriser's innermost loops: modulate source colours by a diffuse colour, blend them
// onto the target and write it, many pixels a step. One set of loops per instruction set
// (SpanLoopsSse2.cpp, SpanLoopsAvx2.cpp, SpanLoopsAvx512.cpp), written once per state combination
// and picked once per draw call. Every loop computes exactly what the colour rules (ColorRules.h)
// compute one pixel at a time.
#include <cstddef>
#include <cstdint>

#include "platform/d3d7/Performance.h"
#include "platform/d3d7/Raster.h"

namespace d3d7::spans {

// What the span's source colours still need from the diffuse colour.
enum class Kind : uint8_t { White, WhiteRgb, Constant };
// How the source colours are stored: 0xAARRGGBB words, or A4R4G4B4 texels read in place.
enum class Source : uint8_t { Argb, A4R4G4B4 };

// rows rows of n source colours (from src on, srcPitch bytes apart; 0 reads one row again and
// again) blended onto rows of n target pixels (from dst on, dstPitch bytes apart).
using SpanFn = void (*)(uint8_t* dst, std::ptrdiff_t dstPitch, const uint8_t* src, std::ptrdiff_t srcPitch,
                        int n, int rows, uint32_t diffuse);

// The loop for a target format, reduced blend factors s and d, kind and source layout. set is
// Sse2, Avx2 or Avx512, and the processor must have it.
SpanFn PickSpan(PixelFormat target, Blend s, Blend d, Kind k, Source src, InstructionSet set);

// Prepared sources: when one draw call samples one texture with one diffuse colour and point
// filtering, everything the blend takes from the source is known per texel before any pixel is
// drawn: the texel modulated by the diffuse colour and scaled by the source factor, and the
// destination factor. Each texel is prepared once per call into those four bytes, and the span
// loop only scales the target by the stored factor and adds (saturating, as the blend's clamp to
// 255 does):
//   out = min(P + Scale<D>(target, f), 255).
// For X8R8G8B8 targets a prepared texel is a word 0xFFRRGGBB (F the factor, R G B the scaled
// source); for R5G6B5 targets each texture row holds four byte planes, blue, green, red, factor,
// which a many-lane loop reads without shuffling.

// What the destination factor needs of the target.
enum class DestMode : uint8_t { Zero, One, Scaled };

// n prepared pixels from src (words, or planes plane bytes apart) onto the target at dst.
using PreparedSpanFn = void (*)(uint8_t* dst, const uint8_t* src, int plane, int n);
PreparedSpanFn PickPreparedSpan(PixelFormat target, Blend d, InstructionSet set);

// Blend factors reduced to what a target without alpha can ask: destination alpha reads as 255,
// so DestAlpha is One and InvDestAlpha is Zero (Mul8(x, 255) == x, Mul8(x, 0) == 0).
constexpr Blend Reduced(Blend b) {
    return b == Blend::DestAlpha ? Blend::One : (b == Blend::InvDestAlpha ? Blend::Zero : b);
}

// Source-alpha blending onto One or InvSrcAlpha leaves the target as it is where the source alpha
// is 0 (Mul8(d, 255) == d), so the span loops skip groups of fully transparent texels, which
// sprites have around their shapes. Such a pixel is still drawn: an X8R8G8B8 target gets its
// unused byte written 0xFF, as every drawn pixel does.
template <Blend S, Blend D> constexpr bool SkipsClearSource() {
    return S == Blend::SrcAlpha && (D == Blend::InvSrcAlpha || D == Blend::One);
}

// Whether the sum of the two blend terms can pass 255. Under SrcAlpha, InvSrcAlpha it cannot:
// Mul8(s, a) <= Mul8(255, a) == a and Mul8(d, 255 - a) <= 255 - a.
template <Blend S, Blend D> constexpr bool NeedsClamp() {
    return !(S == Blend::SrcAlpha && D == Blend::InvSrcAlpha);
}

// The state's loop from a family of them: Loop<T, S, D, K, Src>::Run for each combination.
template <template <PixelFormat, Blend, Blend, Kind, Source> class Loop> struct Picker {
    template <PixelFormat T, Blend S, Blend D, Kind K> static SpanFn With(Source src) {
        return src == Source::Argb ? &Loop<T, S, D, K, Source::Argb>::Run
                                   : &Loop<T, S, D, K, Source::A4R4G4B4>::Run;
    }
    template <PixelFormat T, Blend S, Blend D> static SpanFn With(Kind k, Source src) {
        if (k == Kind::White) return With<T, S, D, Kind::White>(src);
        if (k == Kind::WhiteRgb) return With<T, S, D, Kind::WhiteRgb>(src);
        return With<T, S, D, Kind::Constant>(src);
    }
    template <PixelFormat T, Blend S> static SpanFn With(Blend d, Kind k, Source src) {
        switch (d) {
        case Blend::Zero:
            return With<T, S, Blend::Zero>(k, src);
        case Blend::One:
            return With<T, S, Blend::One>(k, src);
        case Blend::SrcAlpha:
            return With<T, S, Blend::SrcAlpha>(k, src);
        default:
            return With<T, S, Blend::InvSrcAlpha>(k, src);
        }
    }
    template <PixelFormat T> static SpanFn With(Blend s, Blend d, Kind k, Source src) {
        switch (s) {
        case Blend::Zero:
            return With<T, Blend::Zero>(d, k, src);
        case Blend::One:
            return With<T, Blend::One>(d, k, src);
        case Blend::SrcAlpha:
            return With<T, Blend::SrcAlpha>(d, k, src);
        default:
            return With<T, Blend::InvSrcAlpha>(d, k, src);
        }
    }
    static SpanFn Pick(PixelFormat target, Blend s, Blend d, Kind k, Source src) {
        return target == PixelFormat::R5G6B5 ? With<PixelFormat::R5G6B5>(s, d, k, src)
                                             : With<PixelFormat::X8R8G8B8>(s, d, k, src);
    }
};

// Each instruction set's family.
SpanFn PickSpanSse2(PixelFormat target, Blend s, Blend d, Kind k, Source src);
SpanFn PickSpanAvx2(PixelFormat target, Blend s, Blend d, Kind k, Source src);
SpanFn PickSpanAvx512(PixelFormat target, Blend s, Blend d, Kind k, Source src);
PreparedSpanFn PickPreparedSpanSse2(PixelFormat target, Blend d);
PreparedSpanFn PickPreparedSpanAvx2(PixelFormat target, Blend d);

} // namespace d3d7::spans
