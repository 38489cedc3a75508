// The span loops sixteen pixels at a time in AVX2. Each function carries its own target attribute,
// so nothing outside them is compiled for AVX2; they run only when the processor has it.
#include <immintrin.h>

#include <cstring>

#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/SpanLoops.h"

namespace d3d7::spans {
namespace {

// The lanes hold the pixels in the order that unpacking two 8-pixel loads of words gives,
// 0-3 8-11 | 4-7 12-15: every step is per pixel, so the order only has to be the same for source
// and target, and 16-bit pixels are brought into it (and back) by swapping the middle quarters.
#define QUORREL_AVX2 __attribute__((target("avx2")))

QUORREL_AVX2 inline __m256i Mul8x16(__m256i a, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

struct Px16 {
    __m256i a, r, g, b;
};

QUORREL_AVX2 inline __m256i Load16Bit(const void* p) {
    return _mm256_permute4x64_epi64(_mm256_loadu_si256(static_cast<const __m256i*>(p)), 0xD8);
}

// Each 128-bit half's four pixels spread to words by byte shuffles, blue and green in one
// register and red and alpha in another; joining the two loads' halves gives the lane order.
QUORREL_AVX2 inline Px16 LoadArgb16(const uint8_t* p) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i blueGreen =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1));
    const __m256i redAlpha = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1));
    const __m256i loBG = _mm256_shuffle_epi8(lo, blueGreen), hiBG = _mm256_shuffle_epi8(hi, blueGreen);
    const __m256i loRA = _mm256_shuffle_epi8(lo, redAlpha), hiRA = _mm256_shuffle_epi8(hi, redAlpha);
    Px16 x;
    x.b = _mm256_unpacklo_epi64(loBG, hiBG);
    x.g = _mm256_unpackhi_epi64(loBG, hiBG);
    x.r = _mm256_unpacklo_epi64(loRA, hiRA);
    x.a = _mm256_unpackhi_epi64(loRA, hiRA);
    return x;
}

QUORREL_AVX2 inline __m256i Widen16(__m256i c, int left, int right) {
    return _mm256_or_si256(_mm256_sll_epi16(c, _mm_cvtsi32_si128(left)),
                           _mm256_srl_epi16(c, _mm_cvtsi32_si128(right)));
}

template <Source Src> QUORREL_AVX2 inline Px16 LoadSource16(const uint8_t* p) {
    if constexpr (Src == Source::Argb) {
        return LoadArgb16(p);
    } else {
        const __m256i v = Load16Bit(p);
        const __m256i m = _mm256_set1_epi16(15);
        Px16 x;
        x.a = Widen16(_mm256_srli_epi16(v, 12), 4, 0);
        x.r = Widen16(_mm256_and_si256(_mm256_srli_epi16(v, 8), m), 4, 0);
        x.g = Widen16(_mm256_and_si256(_mm256_srli_epi16(v, 4), m), 4, 0);
        x.b = Widen16(_mm256_and_si256(v, m), 4, 0);
        return x;
    }
}

template <PixelFormat Target> QUORREL_AVX2 inline Px16 LoadTarget16(const uint8_t* p) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        // Each channel widened by bit replication, (c << 3) | (c >> 2) for five bits and
        // (c << 2) | (c >> 4) for six, as the high half of a product with the channel left in
        // place: c·33 / 4 and c·65 / 16, rounded down. The shifts these replace share their unit
        // with the shuffles, which the loop is short of; the multipliers have room.
        const __m256i v = Load16Bit(p);
        Px16 x;
        x.r = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16(short(0xF800))), _mm256_set1_epi16(264));
        x.g = _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
        x.b = _mm256_mulhi_epu16(_mm256_mullo_epi16(v, _mm256_set1_epi16(2048)), _mm256_set1_epi16(264));
        return x;
    } else {
        return LoadArgb16(p);
    }
}

template <PixelFormat Target>
QUORREL_AVX2 inline void StoreTarget16(uint8_t* p, __m256i r, __m256i g, __m256i b) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        const __m256i r5 = Mul8x16(r, _mm256_set1_epi16(31)), g6 = Mul8x16(g, _mm256_set1_epi16(63));
        const __m256i b5 = Mul8x16(b, _mm256_set1_epi16(31));
        const __m256i v =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r5, 11), _mm256_slli_epi16(g6, 5)), b5);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(v, 0xD8));
    } else {
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ra = _mm256_or_si256(r, _mm256_set1_epi16(short(0xFF00))); // the X byte
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_unpacklo_epi16(bg, ra));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_unpackhi_epi16(bg, ra));
    }
}

template <Blend F> QUORREL_AVX2 inline __m256i Scale16(__m256i c, __m256i alpha) {
    if constexpr (F == Blend::Zero)
        return _mm256_setzero_si256();
    else if constexpr (F == Blend::One)
        return c;
    else if constexpr (F == Blend::SrcAlpha)
        return Mul8x16(c, alpha);
    else
        return Mul8x16(c, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha));
}

struct Diffuse16 {
    __m256i a, r, g, b;
};

// Always inlined: a call would pass the diffuse registers through memory every sixteen pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX2 __attribute__((always_inline)) inline void Blend16(uint8_t* dst, const uint8_t* src,
                                                                const Diffuse16& diffuse) {
    Px16 s = LoadSource16<Src>(src);
    if constexpr (K != Kind::White) s.a = Mul8x16(s.a, diffuse.a);
    if constexpr (K == Kind::Constant) {
        s.r = Mul8x16(s.r, diffuse.r);
        s.g = Mul8x16(s.g, diffuse.g);
        s.b = Mul8x16(s.b, diffuse.b);
    }
    __m256i r = Scale16<S>(s.r, s.a), g = Scale16<S>(s.g, s.a), b = Scale16<S>(s.b, s.a);
    if constexpr (D != Blend::Zero) {
        const Px16 d = LoadTarget16<Target>(dst);
        r = _mm256_add_epi16(r, Scale16<D>(d.r, s.a));
        g = _mm256_add_epi16(g, Scale16<D>(d.g, s.a));
        b = _mm256_add_epi16(b, Scale16<D>(d.b, s.a));
        if constexpr (NeedsClamp<S, D>()) {
            const __m256i max = _mm256_set1_epi16(255);
            r = _mm256_min_epi16(r, max), g = _mm256_min_epi16(g, max), b = _mm256_min_epi16(b, max);
        }
    }
    StoreTarget16<Target>(dst, r, g, b);
}

template <Source Src> QUORREL_AVX2 inline bool ClearSource16(const uint8_t* src) {
    if constexpr (Src == Source::Argb) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        return _mm256_testz_si256(_mm256_or_si256(lo, hi), _mm256_set1_epi32(int(TargetXByte)));
    } else {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        return _mm256_testz_si256(v, _mm256_set1_epi16(short(0xF000)));
    }
}

template <PixelFormat Target> QUORREL_AVX2 inline void KeepTarget16(uint8_t* p) {
    if constexpr (Target == PixelFormat::X8R8G8B8) {
        const __m256i x = _mm256_set1_epi32(int(TargetXByte));
        __m256i* q = reinterpret_cast<__m256i*>(p);
        _mm256_storeu_si256(q, _mm256_or_si256(_mm256_loadu_si256(q), x));
        _mm256_storeu_si256(q + 1, _mm256_or_si256(_mm256_loadu_si256(q + 1), x));
    }
}

// One row: n source colours onto n target pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX2 inline void BlendRow(uint8_t* dst, const uint8_t* s, int n, const Diffuse16& d) {
    constexpr int dstBytes = BytesPerPixel(Target);
    constexpr int srcBytes = Src == Source::Argb ? 4 : 2;
    for (; n >= 16; n -= 16, dst += 16 * dstBytes, s += 16 * srcBytes) {
        if constexpr (SkipsClearSource<S, D>()) {
            if (ClearSource16<Src>(s)) {
                KeepTarget16<Target>(dst);
                continue;
            }
        }
        Blend16<Target, S, D, K, Src>(dst, s, d);
    }
    if (n > 0) {
        alignas(32) uint8_t sourceTail[64] = {}, targetTail[64] = {};
        std::memcpy(sourceTail, s, size_t(n) * srcBytes);
        std::memcpy(targetTail, dst, size_t(n) * dstBytes);
        Blend16<Target, S, D, K, Src>(targetTail, sourceTail, d);
        std::memcpy(dst, targetTail, size_t(n) * dstBytes);
    }
}

template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src> struct Avx2Span {
    QUORREL_AVX2 static void Run(uint8_t* dst, std::ptrdiff_t dstPitch, const uint8_t* src,
                                 std::ptrdiff_t srcPitch, int n, int rows, uint32_t diffuse) {
        Diffuse16 d;
        d.a = _mm256_set1_epi16(short(AlphaOf(diffuse)));
        d.r = _mm256_set1_epi16(short(RedOf(diffuse)));
        d.g = _mm256_set1_epi16(short(GreenOf(diffuse)));
        d.b = _mm256_set1_epi16(short(BlueOf(diffuse)));
        for (; rows > 0; --rows, dst += dstPitch, src += srcPitch)
            BlendRow<Target, S, D, K, Src>(dst, src, n, d);
    }
};

// --- Prepared sources (SpanLoops.h), sixteen R5G6B5 or eight X8R8G8B8 pixels a step ---

template <DestMode M> QUORREL_AVX2 inline __m256i Prepared8x32(const uint8_t* dst, const uint8_t* src) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i x = _mm256_set1_epi32(int(TargetXByte));
    if constexpr (M == DestMode::Zero) {
        return _mm256_or_si256(p, x);
    } else {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        if constexpr (M == DestMode::One) {
            return _mm256_or_si256(_mm256_adds_epu8(p, d), x);
        } else {
            // The factor byte of each pixel into both of its 16-bit lanes.
            const __m256i spread =
                _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                                 -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
            const __m256i f = _mm256_shuffle_epi8(p, spread);
            const __m256i rb = Mul8x16(_mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF)), f);
            const __m256i ag = Mul8x16(_mm256_srli_epi16(d, 8), f);
            return _mm256_or_si256(_mm256_adds_epu8(_mm256_or_si256(rb, _mm256_slli_epi16(ag, 8)), p), x);
        }
    }
}

template <DestMode M> QUORREL_AVX2 void PreparedSpan32Avx2(uint8_t* dst, const uint8_t* src, int, int n) {
    for (; n >= 8; n -= 8, dst += 32, src += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Prepared8x32<M>(dst, src));
    if (n > 0) {
        alignas(32) uint8_t s[32] = {}, d[32] = {};
        std::memcpy(s, src, size_t(n) * 4);
        std::memcpy(d, dst, size_t(n) * 4);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), Prepared8x32<M>(d, s));
        std::memcpy(dst, d, size_t(n) * 4);
    }
}

QUORREL_AVX2 inline __m256i LoadPlane16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
QUORREL_AVX2 inline __m256i Widen5x16(__m256i c) {
    return _mm256_or_si256(_mm256_slli_epi16(c, 3), _mm256_srli_epi16(c, 2));
}

template <DestMode M> QUORREL_AVX2 inline void Prepared16x16(uint8_t* dst, const uint8_t* src, int plane) {
    __m256i b = LoadPlane16(src), g = LoadPlane16(src + plane), r = LoadPlane16(src + 2 * plane);
    if constexpr (M != DestMode::Zero) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
        const __m256i dr = Widen5x16(_mm256_srli_epi16(v, 11));
        const __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(v, 5), _mm256_set1_epi16(63));
        const __m256i dg = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
        const __m256i db = Widen5x16(_mm256_and_si256(v, _mm256_set1_epi16(31)));
        const __m256i max = _mm256_set1_epi16(255);
        if constexpr (M == DestMode::One) {
            r = _mm256_min_epi16(_mm256_add_epi16(r, dr), max);
            g = _mm256_min_epi16(_mm256_add_epi16(g, dg), max);
            b = _mm256_min_epi16(_mm256_add_epi16(b, db), max);
        } else {
            const __m256i f = LoadPlane16(src + 3 * plane);
            r = _mm256_min_epi16(_mm256_add_epi16(r, Mul8x16(dr, f)), max);
            g = _mm256_min_epi16(_mm256_add_epi16(g, Mul8x16(dg, f)), max);
            b = _mm256_min_epi16(_mm256_add_epi16(b, Mul8x16(db, f)), max);
        }
    }
    const __m256i r5 = Mul8x16(r, _mm256_set1_epi16(31)), g6 = Mul8x16(g, _mm256_set1_epi16(63));
    const __m256i b5 = Mul8x16(b, _mm256_set1_epi16(31));
    const __m256i out =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r5, 11), _mm256_slli_epi16(g6, 5)), b5);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
}

template <DestMode M>
QUORREL_AVX2 void PreparedSpan16Avx2(uint8_t* dst, const uint8_t* src, int plane, int n) {
    for (; n >= 16; n -= 16, dst += 32, src += 16)
        Prepared16x16<M>(dst, src, plane);
    if (n > 0) {
        alignas(32) uint8_t s[64] = {}, d[32] = {};
        for (int k = 0; k < 4; ++k)
            std::memcpy(s + k * 16, src + k * plane, size_t(n));
        std::memcpy(d, dst, size_t(n) * 2);
        Prepared16x16<M>(d, s, 16);
        std::memcpy(dst, d, size_t(n) * 2);
    }
}

template <DestMode M> PreparedSpanFn PreparedFor(PixelFormat target) {
    return target == PixelFormat::R5G6B5 ? &PreparedSpan16Avx2<M> : &PreparedSpan32Avx2<M>;
}

} // namespace

SpanFn PickSpanAvx2(PixelFormat target, Blend s, Blend d, Kind k, Source src) {
    return Picker<Avx2Span>::Pick(target, s, d, k, src);
}

PreparedSpanFn PickPreparedSpanAvx2(PixelFormat target, Blend d) {
    if (d == Blend::Zero) return PreparedFor<DestMode::Zero>(target);
    if (d == Blend::One) return PreparedFor<DestMode::One>(target);
    return PreparedFor<DestMode::Scaled>(target);
}

} // namespace d3d7::spans
