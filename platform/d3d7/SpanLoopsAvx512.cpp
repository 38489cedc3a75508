// The span loops thirty-two pixels at a time in AVX-512 (its byte and word instructions, BW): one
// step per row of a 32-pixel sprite. Each function carries its own target attribute, so nothing
// outside them is compiled for AVX-512; they run only when the processor has it.
//
// The lanes hold the pixels in the order that unpacking two 16-pixel loads of words gives: each
// 128-bit quarter k holds pixels 4k..4k+3 and 16+4k..16+4k+3. Every step is per pixel, so the
// order only has to be the same for source and target; 16-bit pixels are brought into it (and
// back) by moving their 64-bit groups.
// GCC 12's AVX-512 headers fill the unused inputs of masked builtins from a deliberately
// uninitialised value, which -Wuninitialized reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include <cstring>

#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/SpanLoops.h"

namespace d3d7::spans {
namespace {

#define QUORREL_AVX512 __attribute__((target("avx512f,avx512bw")))

QUORREL_AVX512 inline __m512i Set32(int v) {
    return _mm512_set1_epi16(short(v));
}

// The constants the loops use every step, made once per call. Even with 32 registers the compiler
// would otherwise build some of them again each step (a move and a broadcast); hidden from it
// (Held), they stay in registers or on the stack and are read as operands.
struct Constants32 {
    __m512i half, by257, max, alpha, alpha4444, blueGreen, redAlpha, nibble;
    __m512i six, five, narrow5, narrow6, xByte, toLanes, toMemory;
};

QUORREL_AVX512 inline __m512i Held(__m512i v) {
    asm("" : "+v"(v));
    return v;
}

QUORREL_AVX512 inline Constants32 MakeConstants32() {
    Constants32 k;
    k.half = Held(Set32(128));
    k.by257 = Held(Set32(257));
    k.max = Held(Set32(255));
    k.alpha = Held(_mm512_set1_epi32(int(TargetXByte))); // the alpha byte of 0xAARRGGBB words
    k.alpha4444 = Held(Set32(0xF000));
    // Each 128-bit quarter's four 0xAARRGGBB words spread to 16-bit lanes, blue and green by the
    // first, red and alpha by the second.
    k.blueGreen =
        Held(_mm512_broadcast_i32x4(_mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1)));
    k.redAlpha =
        Held(_mm512_broadcast_i32x4(_mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1)));
    k.nibble = Held(Set32(15));
    k.six = Held(Set32(63));
    k.five = Held(Set32(31));
    k.narrow5 = Held(Set32(Narrow5Rounding));
    k.narrow6 = Held(Set32(Narrow6Rounding));
    k.xByte = Held(Set32(0xFF00));
    k.toLanes = Held(_mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7));
    k.toMemory = Held(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7));
    return k;
}

// Mul8 on 32 lanes, as ColorRules.h: (t · 257) >> 16 with t = a·b + 128.
QUORREL_AVX512 inline __m512i Mul8x32(__m512i a, __m512i b, const Constants32& k) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(a, b), k.half), k.by257);
}

struct Px32 {
    __m512i a, r, g, b;
};

// 32 16-bit pixels from memory order into lane order, and back.
QUORREL_AVX512 inline __m512i Load16Bit(const uint8_t* p, const Constants32& k) {
    return _mm512_permutexvar_epi64(k.toLanes, _mm512_loadu_si512(p));
}
QUORREL_AVX512 inline void Store16Bit(uint8_t* p, __m512i v, const Constants32& k) {
    _mm512_storeu_si512(p, _mm512_permutexvar_epi64(k.toMemory, v));
}

// Each 128-bit quarter's four pixels spread to words by byte shuffles, blue and green in one
// register and red and alpha in another; joining the two loads' halves gives the lane order.
QUORREL_AVX512 inline Px32 LoadArgb32(const uint8_t* p, const Constants32& k) {
    const __m512i lo = _mm512_loadu_si512(p);
    const __m512i hi = _mm512_loadu_si512(p + 64);
    const __m512i loBG = _mm512_shuffle_epi8(lo, k.blueGreen), hiBG = _mm512_shuffle_epi8(hi, k.blueGreen);
    const __m512i loRA = _mm512_shuffle_epi8(lo, k.redAlpha), hiRA = _mm512_shuffle_epi8(hi, k.redAlpha);
    Px32 x;
    x.b = _mm512_unpacklo_epi64(loBG, hiBG);
    x.g = _mm512_unpackhi_epi64(loBG, hiBG);
    x.r = _mm512_unpacklo_epi64(loRA, hiRA);
    x.a = _mm512_unpackhi_epi64(loRA, hiRA);
    return x;
}

// Widening by bit replication (ColorRules.h): c << left | c >> right.
template <int Left, int Right> QUORREL_AVX512 inline __m512i Widen(__m512i c) {
    return _mm512_or_si512(_mm512_slli_epi16(c, Left), _mm512_srli_epi16(c, Right));
}

template <Source Src> QUORREL_AVX512 inline Px32 LoadSource32(const uint8_t* p, const Constants32& k) {
    if constexpr (Src == Source::Argb) {
        return LoadArgb32(p, k);
    } else {
        const __m512i v = Load16Bit(p, k);
        const __m512i m = k.nibble;
        Px32 x;
        x.a = Widen<4, 0>(_mm512_srli_epi16(v, 12));
        x.r = Widen<4, 0>(_mm512_and_si512(_mm512_srli_epi16(v, 8), m));
        x.g = Widen<4, 0>(_mm512_and_si512(_mm512_srli_epi16(v, 4), m));
        x.b = Widen<4, 0>(_mm512_and_si512(v, m));
        return x;
    }
}

template <PixelFormat Target> QUORREL_AVX512 inline Px32 LoadTarget32(const uint8_t* p, const Constants32& k) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        const __m512i v = Load16Bit(p, k);
        Px32 x;
        x.r = Widen<3, 2>(_mm512_srli_epi16(v, 11));
        x.g = Widen<2, 4>(_mm512_and_si512(_mm512_srli_epi16(v, 5), k.six));
        x.b = Widen<3, 2>(_mm512_and_si512(v, k.five));
        return x;
    } else {
        return LoadArgb32(p, k);
    }
}

template <PixelFormat Target>
QUORREL_AVX512 inline void StoreTarget32(uint8_t* p, __m512i r, __m512i g, __m512i b, const Constants32& k) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        const __m512i r5 = _mm512_mulhrs_epi16(r, k.narrow5);
        const __m512i g6 = _mm512_mulhrs_epi16(g, k.narrow6);
        const __m512i b5 = _mm512_mulhrs_epi16(b, k.narrow5);
        Store16Bit(p, _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(r5, 11), _mm512_slli_epi16(g6, 5)), b5),
                   k);
    } else {
        const __m512i bg = _mm512_or_si512(b, _mm512_slli_epi16(g, 8));
        const __m512i ra = _mm512_or_si512(r, k.xByte);
        _mm512_storeu_si512(p, _mm512_unpacklo_epi16(bg, ra));
        _mm512_storeu_si512(p + 64, _mm512_unpackhi_epi16(bg, ra));
    }
}

template <Blend F> QUORREL_AVX512 inline __m512i Scale32(__m512i c, __m512i alpha, const Constants32& k) {
    if constexpr (F == Blend::Zero)
        return _mm512_setzero_si512();
    else if constexpr (F == Blend::One)
        return c;
    else if constexpr (F == Blend::SrcAlpha)
        return Mul8x32(c, alpha, k);
    else
        return Mul8x32(c, _mm512_sub_epi16(k.max, alpha), k);
}

// What one call's steps share: the diffuse colour's channels and the constants.
struct Step32 {
    __m512i a, r, g, b;
    Constants32 k;
};

// Always inlined: a call would pass the diffuse registers through memory every 32 pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX512 __attribute__((always_inline)) inline void Blend32(uint8_t* dst, const uint8_t* src,
                                                                  const Step32& step) {
    const Constants32& k = step.k;
    Px32 s = LoadSource32<Src>(src, k);
    if constexpr (K != Kind::White) s.a = Mul8x32(s.a, step.a, k);
    if constexpr (K == Kind::Constant) {
        s.r = Mul8x32(s.r, step.r, k);
        s.g = Mul8x32(s.g, step.g, k);
        s.b = Mul8x32(s.b, step.b, k);
    }
    __m512i r = Scale32<S>(s.r, s.a, k), g = Scale32<S>(s.g, s.a, k), b = Scale32<S>(s.b, s.a, k);
    if constexpr (D != Blend::Zero) {
        const Px32 d = LoadTarget32<Target>(dst, k);
        r = _mm512_add_epi16(r, Scale32<D>(d.r, s.a, k));
        g = _mm512_add_epi16(g, Scale32<D>(d.g, s.a, k));
        b = _mm512_add_epi16(b, Scale32<D>(d.b, s.a, k));
        if constexpr (NeedsClamp<S, D>()) {
            r = _mm512_min_epi16(r, k.max), g = _mm512_min_epi16(g, k.max), b = _mm512_min_epi16(b, k.max);
        }
    }
    StoreTarget32<Target>(dst, r, g, b, k);
}

template <Source Src> QUORREL_AVX512 inline bool ClearSource32(const uint8_t* src, const Constants32& k) {
    if constexpr (Src == Source::Argb) {
        const __m512i both = _mm512_or_si512(_mm512_loadu_si512(src), _mm512_loadu_si512(src + 64));
        return _mm512_test_epi32_mask(both, k.alpha) == 0;
    } else {
        return _mm512_test_epi16_mask(_mm512_loadu_si512(src), k.alpha4444) == 0;
    }
}

template <PixelFormat Target> QUORREL_AVX512 inline void KeepTarget32(uint8_t* p, const Constants32& k) {
    if constexpr (Target == PixelFormat::X8R8G8B8) {
        const __m512i x = k.alpha; // the X byte
        _mm512_storeu_si512(p, _mm512_or_si512(_mm512_loadu_si512(p), x));
        _mm512_storeu_si512(p + 64, _mm512_or_si512(_mm512_loadu_si512(p + 64), x));
    }
}

// One row: n source colours onto n target pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX512 inline void BlendRow(uint8_t* dst, const uint8_t* s, int n, const Step32& d) {
    constexpr int dstBytes = BytesPerPixel(Target);
    constexpr int srcBytes = Src == Source::Argb ? 4 : 2;
    for (; n >= 32; n -= 32, dst += 32 * dstBytes, s += 32 * srcBytes) {
        if constexpr (SkipsClearSource<S, D>()) {
            if (ClearSource32<Src>(s, d.k)) {
                KeepTarget32<Target>(dst, d.k);
                continue;
            }
        }
        Blend32<Target, S, D, K, Src>(dst, s, d);
    }
    if (n > 0) { // the last few through the same code, by way of small copies
        alignas(64) uint8_t sourceTail[128] = {}, targetTail[128] = {};
        std::memcpy(sourceTail, s, size_t(n) * srcBytes);
        std::memcpy(targetTail, dst, size_t(n) * dstBytes);
        Blend32<Target, S, D, K, Src>(targetTail, sourceTail, d);
        std::memcpy(dst, targetTail, size_t(n) * dstBytes);
    }
}

template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src> struct Avx512Span {
    QUORREL_AVX512 static void Run(uint8_t* dst, std::ptrdiff_t dstPitch, const uint8_t* src,
                                   std::ptrdiff_t srcPitch, int n, int rows, uint32_t diffuse) {
        Step32 d;
        d.k = MakeConstants32();
        d.a = Set32(int(AlphaOf(diffuse)));
        d.r = Set32(int(RedOf(diffuse)));
        d.g = Set32(int(GreenOf(diffuse)));
        d.b = Set32(int(BlueOf(diffuse)));
        for (; rows > 0; --rows, dst += dstPitch, src += srcPitch)
            BlendRow<Target, S, D, K, Src>(dst, src, n, d);
    }
};

} // namespace

SpanFn PickSpanAvx512(PixelFormat target, Blend s, Blend d, Kind k, Source src) {
    return Picker<Avx512Span>::Pick(target, s, d, k, src);
}

} // namespace d3d7::spans
