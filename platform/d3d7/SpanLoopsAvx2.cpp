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

// The constants the loops use every step. They are more than AVX2 has registers for, and a
// compiler that sees a constant it cannot keep builds it again each step from an integer register:
// a move and a broadcast, the broadcast on the shuffle unit the loops are short of. Made once per
// call and hidden from the compiler (Held), they stay on the stack instead and are read as
// operands, which costs no step of the units the loops wait on.
struct Constants16 {
    __m256i half, by257, max, alpha, alpha4444, blueGreen, redAlpha, nibble;
    __m256i red565, green565, widen5, widen6, narrow5, narrow6, xByte;
};

QUORREL_AVX2 inline __m256i Held(__m256i v) {
    asm("" : "+x"(v));
    return v;
}

QUORREL_AVX2 inline Constants16 MakeConstants16() {
    Constants16 k;
    k.half = Held(_mm256_set1_epi16(128));
    k.by257 = Held(_mm256_set1_epi16(257));
    k.max = Held(_mm256_set1_epi16(255));
    k.alpha = Held(_mm256_set1_epi32(int(TargetXByte))); // the alpha byte of 0xAARRGGBB words
    k.alpha4444 = Held(_mm256_set1_epi16(short(0xF000)));
    // Each 128-bit half's four 0xAARRGGBB words spread to 16-bit lanes, blue and green by the
    // first, red and alpha by the second.
    k.blueGreen = Held(
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1)));
    k.redAlpha = Held(_mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1)));
    k.nibble = Held(_mm256_set1_epi16(15));
    k.red565 = Held(_mm256_set1_epi16(short(0xF800)));
    k.green565 = Held(_mm256_set1_epi16(0x07E0));
    k.widen5 = Held(_mm256_set1_epi16(264));
    k.widen6 = Held(_mm256_set1_epi16(8320));
    k.narrow5 = Held(_mm256_set1_epi16(Narrow5Rounding));
    k.narrow6 = Held(_mm256_set1_epi16(Narrow6Rounding));
    k.xByte = Held(_mm256_set1_epi16(short(0xFF00)));
    return k;
}

QUORREL_AVX2 inline __m256i Mul8x16(__m256i a, __m256i b, const Constants16& k) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), k.half), k.by257);
}

struct Px16 {
    __m256i a, r, g, b;
};

QUORREL_AVX2 inline __m256i Load16Bit(const void* p) {
    return _mm256_permute4x64_epi64(_mm256_loadu_si256(static_cast<const __m256i*>(p)), 0xD8);
}

// Each 128-bit half's four pixels spread to words by byte shuffles, blue and green in one
// register and red and alpha in another; joining the two loads' halves gives the lane order.
QUORREL_AVX2 inline Px16 LoadArgb16(const uint8_t* p, const Constants16& k) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i loBG = _mm256_shuffle_epi8(lo, k.blueGreen), hiBG = _mm256_shuffle_epi8(hi, k.blueGreen);
    const __m256i loRA = _mm256_shuffle_epi8(lo, k.redAlpha), hiRA = _mm256_shuffle_epi8(hi, k.redAlpha);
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

template <Source Src> QUORREL_AVX2 inline Px16 LoadSource16(const uint8_t* p, const Constants16& k) {
    if constexpr (Src == Source::Argb) {
        return LoadArgb16(p, k);
    } else {
        const __m256i v = Load16Bit(p);
        const __m256i m = k.nibble;
        Px16 x;
        x.a = Widen16(_mm256_srli_epi16(v, 12), 4, 0);
        x.r = Widen16(_mm256_and_si256(_mm256_srli_epi16(v, 8), m), 4, 0);
        x.g = Widen16(_mm256_and_si256(_mm256_srli_epi16(v, 4), m), 4, 0);
        x.b = Widen16(_mm256_and_si256(v, m), 4, 0);
        return x;
    }
}

// R5G6B5 pixels' channels widened by bit replication, (c << 3) | (c >> 2) for five bits and
// (c << 2) | (c >> 4) for six, as the high half of a product with the channel at the top of
// its word (red and green left in place, blue moved there): c·33 / 4 and c·65 / 16, rounded
// down. The shifts these replace share their unit with the shuffles, which the loops are short
// of; the multipliers have room.
QUORREL_AVX2 inline Px16 Unpack565(__m256i v, const Constants16& k) {
    Px16 x;
    x.r = _mm256_mulhi_epu16(_mm256_and_si256(v, k.red565), k.widen5);
    x.g = _mm256_mulhi_epu16(_mm256_and_si256(v, k.green565), k.widen6);
    x.b = _mm256_mulhi_epu16(_mm256_slli_epi16(v, 11), k.widen5);
    return x;
}

template <PixelFormat Target> QUORREL_AVX2 inline Px16 LoadTarget16(const uint8_t* p, const Constants16& k) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        return Unpack565(Load16Bit(p), k);
    } else {
        return LoadArgb16(p, k);
    }
}

// 8-bit channels narrowed and packed into R5G6B5 pixels, in the order they came.
QUORREL_AVX2 inline __m256i Pack565(__m256i r, __m256i g, __m256i b, const Constants16& k) {
    const __m256i r5 = _mm256_mulhrs_epi16(r, k.narrow5);
    const __m256i g6 = _mm256_mulhrs_epi16(g, k.narrow6);
    const __m256i b5 = _mm256_mulhrs_epi16(b, k.narrow5);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r5, 11), _mm256_slli_epi16(g6, 5)), b5);
}

template <PixelFormat Target>
QUORREL_AVX2 inline void StoreTarget16(uint8_t* p, __m256i r, __m256i g, __m256i b, const Constants16& k) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(Pack565(r, g, b, k), 0xD8));
    } else {
        const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi16(g, 8));
        const __m256i ra = _mm256_or_si256(r, k.xByte);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_unpacklo_epi16(bg, ra));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_unpackhi_epi16(bg, ra));
    }
}

template <Blend F> QUORREL_AVX2 inline __m256i Scale16(__m256i c, __m256i alpha, const Constants16& k) {
    if constexpr (F == Blend::Zero)
        return _mm256_setzero_si256();
    else if constexpr (F == Blend::One)
        return c;
    else if constexpr (F == Blend::SrcAlpha)
        return Mul8x16(c, alpha, k);
    else
        return Mul8x16(c, _mm256_sub_epi16(k.max, alpha), k);
}

// What one call's steps share: the diffuse colour's channels and the constants.
struct Step16 {
    __m256i a, r, g, b;
    Constants16 k;
};

// Always inlined: a call would pass the diffuse registers through memory every sixteen pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX2 __attribute__((always_inline)) inline void Blend16(uint8_t* dst, const uint8_t* src,
                                                                const Step16& step) {
    const Constants16& k = step.k;
    Px16 s = LoadSource16<Src>(src, k);
    if constexpr (K != Kind::White) s.a = Mul8x16(s.a, step.a, k);
    if constexpr (K == Kind::Constant) {
        s.r = Mul8x16(s.r, step.r, k);
        s.g = Mul8x16(s.g, step.g, k);
        s.b = Mul8x16(s.b, step.b, k);
    }
    __m256i r = Scale16<S>(s.r, s.a, k), g = Scale16<S>(s.g, s.a, k), b = Scale16<S>(s.b, s.a, k);
    if constexpr (D != Blend::Zero) {
        const Px16 d = LoadTarget16<Target>(dst, k);
        r = _mm256_add_epi16(r, Scale16<D>(d.r, s.a, k));
        g = _mm256_add_epi16(g, Scale16<D>(d.g, s.a, k));
        b = _mm256_add_epi16(b, Scale16<D>(d.b, s.a, k));
        if constexpr (NeedsClamp<S, D>()) {
            r = _mm256_min_epi16(r, k.max), g = _mm256_min_epi16(g, k.max), b = _mm256_min_epi16(b, k.max);
        }
    }
    StoreTarget16<Target>(dst, r, g, b, k);
}

template <Source Src> QUORREL_AVX2 inline bool ClearSource16(const uint8_t* src, const Constants16& k) {
    if constexpr (Src == Source::Argb) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
        return _mm256_testz_si256(_mm256_or_si256(lo, hi), k.alpha);
    } else {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        return _mm256_testz_si256(v, k.alpha4444);
    }
}

template <PixelFormat Target> QUORREL_AVX2 inline void KeepTarget16(uint8_t* p, const Constants16& k) {
    if constexpr (Target == PixelFormat::X8R8G8B8) {
        const __m256i x = k.alpha; // the X byte
        __m256i* q = reinterpret_cast<__m256i*>(p);
        _mm256_storeu_si256(q, _mm256_or_si256(_mm256_loadu_si256(q), x));
        _mm256_storeu_si256(q + 1, _mm256_or_si256(_mm256_loadu_si256(q + 1), x));
    }
}

// One row: n source colours onto n target pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
QUORREL_AVX2 inline void BlendRow(uint8_t* dst, const uint8_t* s, int n, const Step16& d) {
    constexpr int dstBytes = BytesPerPixel(Target);
    constexpr int srcBytes = Src == Source::Argb ? 4 : 2;
    for (; n >= 16; n -= 16, dst += 16 * dstBytes, s += 16 * srcBytes) {
        if constexpr (SkipsClearSource<S, D>()) {
            if (ClearSource16<Src>(s, d.k)) {
                KeepTarget16<Target>(dst, d.k);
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
        Step16 d;
        d.k = MakeConstants16();
        d.a = _mm256_set1_epi16(short(AlphaOf(diffuse)));
        d.r = _mm256_set1_epi16(short(RedOf(diffuse)));
        d.g = _mm256_set1_epi16(short(GreenOf(diffuse)));
        d.b = _mm256_set1_epi16(short(BlueOf(diffuse)));
        for (; rows > 0; --rows, dst += dstPitch, src += srcPitch)
            BlendRow<Target, S, D, K, Src>(dst, src, n, d);
    }
};

// --- Prepared sources (SpanLoops.h), sixteen R5G6B5 or eight X8R8G8B8 pixels a step ---

template <DestMode M>
QUORREL_AVX2 inline __m256i Prepared8x32(const uint8_t* dst, const uint8_t* src, const Constants16& k) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    const __m256i x = k.alpha; // the X byte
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
            const __m256i rb = Mul8x16(_mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF)), f, k);
            const __m256i ag = Mul8x16(_mm256_srli_epi16(d, 8), f, k);
            return _mm256_or_si256(_mm256_adds_epu8(_mm256_or_si256(rb, _mm256_slli_epi16(ag, 8)), p), x);
        }
    }
}

template <DestMode M> QUORREL_AVX2 void PreparedSpan32Avx2(uint8_t* dst, const uint8_t* src, int, int n) {
    const Constants16 k = MakeConstants16();
    for (; n >= 8; n -= 8, dst += 32, src += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Prepared8x32<M>(dst, src, k));
    if (n > 0) {
        alignas(32) uint8_t s[32] = {}, d[32] = {};
        std::memcpy(s, src, size_t(n) * 4);
        std::memcpy(d, dst, size_t(n) * 4);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d), Prepared8x32<M>(d, s, k));
        std::memcpy(dst, d, size_t(n) * 4);
    }
}

QUORREL_AVX2 inline __m256i LoadPlane16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

template <DestMode M>
QUORREL_AVX2 inline void Prepared16x16(uint8_t* dst, const uint8_t* src, int plane, const Constants16& k) {
    __m256i b = LoadPlane16(src), g = LoadPlane16(src + plane), r = LoadPlane16(src + 2 * plane);
    if constexpr (M != DestMode::Zero) {
        const Px16 d = Unpack565(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst)), k);
        const __m256i max = k.max;
        if constexpr (M == DestMode::One) {
            r = _mm256_min_epi16(_mm256_add_epi16(r, d.r), max);
            g = _mm256_min_epi16(_mm256_add_epi16(g, d.g), max);
            b = _mm256_min_epi16(_mm256_add_epi16(b, d.b), max);
        } else {
            const __m256i f = LoadPlane16(src + 3 * plane);
            r = _mm256_min_epi16(_mm256_add_epi16(r, Mul8x16(d.r, f, k)), max);
            g = _mm256_min_epi16(_mm256_add_epi16(g, Mul8x16(d.g, f, k)), max);
            b = _mm256_min_epi16(_mm256_add_epi16(b, Mul8x16(d.b, f, k)), max);
        }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Pack565(r, g, b, k));
}

template <DestMode M>
QUORREL_AVX2 void PreparedSpan16Avx2(uint8_t* dst, const uint8_t* src, int plane, int n) {
    const Constants16 k = MakeConstants16();
    for (; n >= 16; n -= 16, dst += 32, src += 16)
        Prepared16x16<M>(dst, src, plane, k);
    if (n > 0) {
        alignas(32) uint8_t s[64] = {}, d[32] = {};
        for (int k = 0; k < 4; ++k)
            std::memcpy(s + k * 16, src + k * plane, size_t(n));
        std::memcpy(d, dst, size_t(n) * 2);
        Prepared16x16<M>(d, s, 16, k);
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
