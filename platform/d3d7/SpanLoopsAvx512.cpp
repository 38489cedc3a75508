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

// Mul8 on 32 lanes, as ColorRules.h: (t · 257) >> 16 with t = a·b + 128.
QUORREL_AVX512 inline __m512i Mul8x32(__m512i a, __m512i b) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(a, b), Set32(128)), Set32(257));
}

struct Px32 {
    __m512i a, r, g, b;
};

// 32 16-bit pixels from memory order into lane order, and back.
QUORREL_AVX512 inline __m512i Load16Bit(const uint8_t* p) {
    return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7), _mm512_loadu_si512(p));
}
QUORREL_AVX512 inline void Store16Bit(uint8_t* p, __m512i v) {
    _mm512_storeu_si512(p, _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), v));
}

// Each 128-bit quarter's four pixels spread to words by byte shuffles, blue and green in one
// register and red and alpha in another; joining the two loads' halves gives the lane order.
QUORREL_AVX512 inline Px32 LoadArgb32(const uint8_t* p) {
    const __m512i lo = _mm512_loadu_si512(p);
    const __m512i hi = _mm512_loadu_si512(p + 64);
    const __m512i blueGreen =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1));
    const __m512i redAlpha =
        _mm512_broadcast_i32x4(_mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1));
    const __m512i loBG = _mm512_shuffle_epi8(lo, blueGreen), hiBG = _mm512_shuffle_epi8(hi, blueGreen);
    const __m512i loRA = _mm512_shuffle_epi8(lo, redAlpha), hiRA = _mm512_shuffle_epi8(hi, redAlpha);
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

template <Source Src> QUORREL_AVX512 inline Px32 LoadSource32(const uint8_t* p) {
    if constexpr (Src == Source::Argb) {
        return LoadArgb32(p);
    } else {
        const __m512i v = Load16Bit(p);
        const __m512i m = Set32(15);
        Px32 x;
        x.a = Widen<4, 0>(_mm512_srli_epi16(v, 12));
        x.r = Widen<4, 0>(_mm512_and_si512(_mm512_srli_epi16(v, 8), m));
        x.g = Widen<4, 0>(_mm512_and_si512(_mm512_srli_epi16(v, 4), m));
        x.b = Widen<4, 0>(_mm512_and_si512(v, m));
        return x;
    }
}

template <PixelFormat Target> QUORREL_AVX512 inline Px32 LoadTarget32(const uint8_t* p) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        const __m512i v = Load16Bit(p);
        Px32 x;
        x.r = Widen<3, 2>(_mm512_srli_epi16(v, 11));
        x.g = Widen<2, 4>(_mm512_and_si512(_mm512_srli_epi16(v, 5), Set32(63)));
        x.b = Widen<3, 2>(_mm512_and_si512(v, Set32(31)));
        return x;
    } else {
        return LoadArgb32(p);
    }
}

template <PixelFormat Target>
QUORREL_AVX512 inline void StoreTarget32(uint8_t* p, __m512i r, __m512i g, __m512i b) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        const __m512i r5 = Mul8x32(r, Set32(31)), g6 = Mul8x32(g, Set32(63)), b5 = Mul8x32(b, Set32(31));
        Store16Bit(p,
                   _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(r5, 11), _mm512_slli_epi16(g6, 5)), b5));
    } else {
        const __m512i bg = _mm512_or_si512(b, _mm512_slli_epi16(g, 8));
        const __m512i ra = _mm512_or_si512(r, Set32(0xFF00)); // the X byte
        _mm512_storeu_si512(p, _mm512_unpacklo_epi16(bg, ra));
        _mm512_storeu_si512(p + 64, _mm512_unpackhi_epi16(bg, ra));
    }
}

template <Blend F> QUORREL_AVX512 inline __m512i Scale32(__m512i c, __m512i alpha) {
    if constexpr (F == Blend::Zero)
        return _mm512_setzero_si512();
    else if constexpr (F == Blend::One)
        return c;
    else if constexpr (F == Blend::SrcAlpha)
        return Mul8x32(c, alpha);
    else
        return Mul8x32(c, _mm512_sub_epi16(Set32(255), alpha));
}

struct Diffuse32 {
    __m512i a, r, g, b;
};

// Always inlined: a call would pass the diffuse registers through memory every 32 pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX512 __attribute__((always_inline)) inline void Blend32(uint8_t* dst, const uint8_t* src,
                                                                  const Diffuse32& diffuse) {
    Px32 s = LoadSource32<Src>(src);
    if constexpr (K != Kind::White) s.a = Mul8x32(s.a, diffuse.a);
    if constexpr (K == Kind::Constant) {
        s.r = Mul8x32(s.r, diffuse.r);
        s.g = Mul8x32(s.g, diffuse.g);
        s.b = Mul8x32(s.b, diffuse.b);
    }
    __m512i r = Scale32<S>(s.r, s.a), g = Scale32<S>(s.g, s.a), b = Scale32<S>(s.b, s.a);
    if constexpr (D != Blend::Zero) {
        const Px32 d = LoadTarget32<Target>(dst);
        r = _mm512_add_epi16(r, Scale32<D>(d.r, s.a));
        g = _mm512_add_epi16(g, Scale32<D>(d.g, s.a));
        b = _mm512_add_epi16(b, Scale32<D>(d.b, s.a));
        if constexpr (NeedsClamp<S, D>()) {
            const __m512i max = Set32(255);
            r = _mm512_min_epi16(r, max), g = _mm512_min_epi16(g, max), b = _mm512_min_epi16(b, max);
        }
    }
    StoreTarget32<Target>(dst, r, g, b);
}

template <Source Src> QUORREL_AVX512 inline bool ClearSource32(const uint8_t* src) {
    if constexpr (Src == Source::Argb) {
        const __m512i both = _mm512_or_si512(_mm512_loadu_si512(src), _mm512_loadu_si512(src + 64));
        return _mm512_test_epi32_mask(both, _mm512_set1_epi32(int(TargetXByte))) == 0;
    } else {
        return _mm512_test_epi16_mask(_mm512_loadu_si512(src), Set32(0xF000)) == 0;
    }
}

template <PixelFormat Target> QUORREL_AVX512 inline void KeepTarget32(uint8_t* p) {
    if constexpr (Target == PixelFormat::X8R8G8B8) {
        const __m512i x = _mm512_set1_epi32(int(TargetXByte));
        _mm512_storeu_si512(p, _mm512_or_si512(_mm512_loadu_si512(p), x));
        _mm512_storeu_si512(p + 64, _mm512_or_si512(_mm512_loadu_si512(p + 64), x));
    }
}

// One row: n source colours onto n target pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX512 inline void BlendRow(uint8_t* dst, const uint8_t* s, int n, const Diffuse32& d) {
    constexpr int dstBytes = BytesPerPixel(Target);
    constexpr int srcBytes = Src == Source::Argb ? 4 : 2;
    for (; n >= 32; n -= 32, dst += 32 * dstBytes, s += 32 * srcBytes) {
        if constexpr (SkipsClearSource<S, D>()) {
            if (ClearSource32<Src>(s)) {
                KeepTarget32<Target>(dst);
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
        Diffuse32 d;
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
