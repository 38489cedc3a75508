// The span loops eight pixels at a time in SSE2, which every x86-64 processor has: the baseline.
#include <emmintrin.h>

#include <cstring>

#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/SpanLoops.h"

namespace d3d7::spans {
namespace {

// Eight pixels, one channel per register, 8-bit values in 16-bit lanes.
struct Px8 {
    // Each lane holds one pixel's channel as a 16-bit value; a blended sum before the clamp
    // reaches at most 255 + 255 = 510, well inside the lane.
    __m128i a, r, g, b;
};

inline __m128i Set16(int v) {
    return _mm_set1_epi16(short(v));
}

// Mul8 on eight lanes: t = a·b + 128, then (t + (t >> 8)) >> 8, which equals (t · 257) >> 16 for
// every t up to 255·255 + 128 (checked exhaustively by the tests through Draw).
inline __m128i Mul8x8(__m128i a, __m128i b) {
    // mullo keeps the exact product because 255·255 = 65025 fits in 16 bits, and t stays below
    // 65536, so mulhi_epu16 by 257 gives (t · 257) >> 16 directly. Example: a = 128, b = 255 gives
    // t = 32768, and 32768 · 257 >> 16 = 128; a = b = 255 gives 255.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), Set16(128));
    return _mm_mulhi_epu16(t, Set16(257));
}

// Eight 0xAARRGGBB pixels in memory order, pixels 0-3 from the first load and 4-7 from the second;
// every masked value is at most 255, so the signed saturating pack never clips.
inline Px8 LoadArgb(const uint32_t* p) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    const __m128i m = _mm_set1_epi32(0xFF);
    Px8 x;
    x.b = _mm_packs_epi32(_mm_and_si128(lo, m), _mm_and_si128(hi, m));
    x.g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), m), _mm_and_si128(_mm_srli_epi32(hi, 8), m));
    x.r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), m), _mm_and_si128(_mm_srli_epi32(hi, 16), m));
    x.a = _mm_packs_epi32(_mm_srli_epi32(lo, 24), _mm_srli_epi32(hi, 24));
    return x;
}

// Needs c ≤ 15: 0xF becomes 0xFF and 0x8 becomes 0x88.
inline __m128i Widen4x8(__m128i c) {
    return _mm_or_si128(_mm_slli_epi16(c, 4), c);
}
// Needs c ≤ 31: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
inline __m128i Widen5x8(__m128i c) {
    return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2));
}
// Needs c ≤ 63: 63 becomes 252 | 3 = 255 and 32 becomes 128 | 2 = 130.
inline __m128i Widen6x8(__m128i c) {
    return _mm_or_si128(_mm_slli_epi16(c, 2), _mm_srli_epi16(c, 4));
}

inline Px8 LoadA4R4G4B4(const uint16_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i m = Set16(15);
    Px8 x;
    // The logical shift by 12 leaves only the alpha nibble, so no mask is needed here.
    x.a = Widen4x8(_mm_srli_epi16(v, 12));
    x.r = Widen4x8(_mm_and_si128(_mm_srli_epi16(v, 8), m));
    x.g = Widen4x8(_mm_and_si128(_mm_srli_epi16(v, 4), m));
    x.b = Widen4x8(_mm_and_si128(v, m));
    return x;
}

template <PixelFormat Target> inline Px8 LoadTarget(const uint8_t* p) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        Px8 x;
        x.r = Widen5x8(_mm_srli_epi16(v, 11));
        x.g = Widen6x8(_mm_and_si128(_mm_srli_epi16(v, 5), Set16(63)));
        x.b = Widen5x8(_mm_and_si128(v, Set16(31)));
        return x;
    } else {
        // For X8R8G8B8 the a field then holds the X byte; Blend8 never reads the target's alpha.
        return LoadArgb(reinterpret_cast<const uint32_t*>(p));
    }
}

template <PixelFormat Target> inline void StoreTarget(uint8_t* p, __m128i r, __m128i g, __m128i b) {
    if constexpr (Target == PixelFormat::R5G6B5) {
        // Each channel is narrowed as the high half of an unsigned product using the ColorRules.h
        // bias and multiplier, then red and green are shifted to bits 11 and 5.
        const __m128i r5 = _mm_mulhi_epu16(_mm_add_epi16(r, Set16(Narrow5Bias)), Set16(Narrow5High));
        const __m128i g6 = _mm_mulhi_epu16(_mm_add_epi16(g, Set16(Narrow6Bias)), Set16(Narrow6High));
        const __m128i b5 = _mm_mulhi_epu16(_mm_add_epi16(b, Set16(Narrow5Bias)), Set16(Narrow5High));
        const __m128i v = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r5, 11), _mm_slli_epi16(g6, 5)), b5);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    } else {
        // Relies on every channel being at most 255, since a ninth bit of blue would land in
        // green; the X byte is forced to 0xFF.
        const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
        const __m128i ra = _mm_or_si128(r, Set16(0xFF00)); // the X byte
        // Interleaving the bg and ra words gives the bytes B G R X per pixel: the low halves hold
        // pixels 0-3 and the high halves hold pixels 4-7.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi16(bg, ra));
    }
}

// Any factor other than Zero, One or SrcAlpha takes the last branch, scaling by 255 − alpha.
template <Blend F> inline __m128i Scale(__m128i c, __m128i alpha) {
    if constexpr (F == Blend::Zero)
        return _mm_setzero_si128();
    else if constexpr (F == Blend::One)
        return c;
    else if constexpr (F == Blend::SrcAlpha)
        return Mul8x8(c, alpha);
    else
        return Mul8x8(c, _mm_sub_epi16(Set16(255), alpha));
}

// The diffuse colour's channels, broadcast once per call and shared by every step.
struct Diffuse8 {
    __m128i a, r, g, b;
};

// Always inlined: a call would pass the diffuse registers through memory every eight pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
__attribute__((always_inline)) inline void Blend8(uint8_t* dst, const void* src, const Diffuse8& diffuse) {
    Px8 s = Src == Source::Argb ? LoadArgb(static_cast<const uint32_t*>(src))
                                : LoadA4R4G4B4(static_cast<const uint16_t*>(src));
    // With a non-white kind, source alpha is scaled by the diffuse alpha: 255 against a diffuse
    // alpha of 128 gives 128.
    if constexpr (K != Kind::White) s.a = Mul8x8(s.a, diffuse.a);
    if constexpr (K == Kind::Constant) {
        s.r = Mul8x8(s.r, diffuse.r);
        s.g = Mul8x8(s.g, diffuse.g);
        s.b = Mul8x8(s.b, diffuse.b);
    }
    __m128i r = Scale<S>(s.r, s.a), g = Scale<S>(s.g, s.a), b = Scale<S>(s.b, s.a);
    if constexpr (D != Blend::Zero) {
        const Px8 d = LoadTarget<Target>(dst);
        r = _mm_add_epi16(r, Scale<D>(d.r, s.a));
        g = _mm_add_epi16(g, Scale<D>(d.g, s.a));
        b = _mm_add_epi16(b, Scale<D>(d.b, s.a));
        // 510 is the largest possible sum, so a signed 16-bit min is enough to clamp.
        if constexpr (NeedsClamp<S, D>()) {
            const __m128i max = Set16(255);
            r = _mm_min_epi16(r, max), g = _mm_min_epi16(g, max), b = _mm_min_epi16(b, max);
        }
    }
    StoreTarget<Target>(dst, r, g, b);
}

template <Source Src> inline bool ClearSource8(const uint8_t* src) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Src == Source::Argb) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        // OR-ing the two loads makes lane i zero only when both pixel i and pixel i + 4 have zero
        // alpha, so one compare covers all eight.
        const __m128i alpha = _mm_and_si128(_mm_or_si128(lo, hi), _mm_set1_epi32(int(TargetXByte)));
        // The mask is 0xFFFF only when all sixteen bytes compare equal, meaning every alpha in the
        // block is zero.
        return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF;
    } else {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, Set16(0xF000)), zero)) == 0xFFFF;
    }
}

template <PixelFormat Target> inline void KeepTarget8(uint8_t* p) {
    // A skipped block still gets its X byte set, so the target ends the same as if StoreTarget had
    // written it; R5G6B5 has no such byte and is left untouched.
    if constexpr (Target == PixelFormat::X8R8G8B8) {
        const __m128i x = _mm_set1_epi32(int(TargetXByte));
        __m128i* q = reinterpret_cast<__m128i*>(p);
        _mm_storeu_si128(q, _mm_or_si128(_mm_loadu_si128(q), x));
        _mm_storeu_si128(q + 1, _mm_or_si128(_mm_loadu_si128(q + 1), x));
    }
}

// One row: n source colours onto n target pixels.
template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src>
inline void BlendRow(uint8_t* dst, const uint8_t* s, int n, const Diffuse8& d) {
    constexpr int dstBytes = BytesPerPixel(Target);
    constexpr int srcBytes = Src == Source::Argb ? 4 : 2;
    for (; n >= 8; n -= 8, dst += 8 * dstBytes, s += 8 * srcBytes) {
        if constexpr (SkipsClearSource<S, D>()) {
            if (ClearSource8<Src>(s)) {
                KeepTarget8<Target>(dst);
                continue;
            }
        }
        Blend8<Target, S, D, K, Src>(dst, s, d);
    }
    // Example: n = 13 gives one full step and a tail of 5. The zeroed buffers give the unused
    // lanes defined values, and only n pixels are copied back. The tail never takes the
    // clear-source skip.
    if (n > 0) { // the last few through the same code, by way of small copies
        alignas(16) uint8_t sourceTail[32] = {}, targetTail[32] = {};
        std::memcpy(sourceTail, s, size_t(n) * srcBytes);
        std::memcpy(targetTail, dst, size_t(n) * dstBytes);
        Blend8<Target, S, D, K, Src>(targetTail, sourceTail, d);
        std::memcpy(dst, targetTail, size_t(n) * dstBytes);
    }
}

template <PixelFormat Target, Blend S, Blend D, Kind K, Source Src> struct Sse2Span {
    // Pitches are in bytes and advance both pointers once per row. If rows ≤ 0 nothing runs; if n
    // ≤ 0 every row is left unchanged.
    static void Run(uint8_t* dst, std::ptrdiff_t dstPitch, const uint8_t* src, std::ptrdiff_t srcPitch, int n,
                    int rows, uint32_t diffuse) {
        Diffuse8 d;
        d.a = Set16(int(AlphaOf(diffuse)));
        d.r = Set16(int(RedOf(diffuse)));
        d.g = Set16(int(GreenOf(diffuse)));
        d.b = Set16(int(BlueOf(diffuse)));
        for (; rows > 0; --rows, dst += dstPitch, src += srcPitch)
            BlendRow<Target, S, D, K, Src>(dst, src, n, d);
    }
};

// --- Prepared sources (SpanLoops.h) ---

template <DestMode M> inline __m128i Prepared4x32(const uint8_t* dst, const uint8_t* src) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i x = _mm_set1_epi32(int(TargetXByte));
    if constexpr (M == DestMode::Zero) {
        return _mm_or_si128(p, x);
    } else {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        if constexpr (M == DestMode::One) {
            return _mm_or_si128(_mm_adds_epu8(p, d), x);
        } else {
            // The factor is each source pixel's top byte, copied into both 16-bit halves so that
            // one multiply serves two channels.
            const __m128i f32 = _mm_srli_epi32(p, 24);
            const __m128i f = _mm_or_si128(f32, _mm_slli_epi32(f32, 16));
            // rb holds blue and red, and ag holds green and the top byte. Example: a factor of 128
            // on target red 200 gives 100, and source red 50 then makes 150 after the saturating
            // add. The top byte's sum is overwritten by the X byte.
            const __m128i rb = Mul8x8(_mm_and_si128(d, _mm_set1_epi32(0x00FF00FF)), f);
            const __m128i ag = Mul8x8(_mm_srli_epi16(d, 8), f);
            return _mm_or_si128(_mm_adds_epu8(_mm_or_si128(rb, _mm_slli_epi16(ag, 8)), p), x);
        }
    }
}

// The plane stride is not used for 32-bit targets. A tail of up to three pixels goes through
// 16-byte buffers, which is why the aligned store is allowed.
template <DestMode M> void PreparedSpan32(uint8_t* dst, const uint8_t* src, int, int n) {
    for (; n >= 4; n -= 4, dst += 16, src += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), Prepared4x32<M>(dst, src));
    if (n > 0) {
        alignas(16) uint8_t s[16] = {}, d[16] = {};
        std::memcpy(s, src, size_t(n) * 4);
        std::memcpy(d, dst, size_t(n) * 4);
        _mm_store_si128(reinterpret_cast<__m128i*>(d), Prepared4x32<M>(d, s));
        std::memcpy(dst, d, size_t(n) * 4);
    }
}

inline __m128i LoadPlane8(const uint8_t* p) {
    // Eight bytes of one plane, zero-extended into 16-bit lanes.
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

template <DestMode M> inline void Prepared8x16(uint8_t* dst, const uint8_t* src, int plane) {
    // The planes lie plane bytes apart: blue, then green, then red, and the factor at 3 · plane.
    __m128i b = LoadPlane8(src), g = LoadPlane8(src + plane), r = LoadPlane8(src + 2 * plane);
    if constexpr (M != DestMode::Zero) {
        const Px8 d = LoadTarget<PixelFormat::R5G6B5>(dst);
        const __m128i max = Set16(255);
        if constexpr (M == DestMode::One) {
            r = _mm_min_epi16(_mm_add_epi16(r, d.r), max);
            g = _mm_min_epi16(_mm_add_epi16(g, d.g), max);
            b = _mm_min_epi16(_mm_add_epi16(b, d.b), max);
        } else {
            const __m128i f = LoadPlane8(src + 3 * plane);
            r = _mm_min_epi16(_mm_add_epi16(r, Mul8x8(d.r, f)), max);
            g = _mm_min_epi16(_mm_add_epi16(g, Mul8x8(d.g, f)), max);
            b = _mm_min_epi16(_mm_add_epi16(b, Mul8x8(d.b, f)), max);
        }
    }
    StoreTarget<PixelFormat::R5G6B5>(dst, r, g, b);
}

// The last few pixels through the same code, by way of small copies of the planes and the target.
template <int Lanes, class Body>
inline void PlanarTail(uint8_t* dst, const uint8_t* src, int plane, int n, Body body) {
    alignas(32) uint8_t s[4 * Lanes] = {}, d[2 * Lanes] = {};
    // Each plane's n bytes are packed into rows of Lanes bytes, so the body is called with Lanes
    // as its plane stride.
    for (int k = 0; k < 4; ++k)
        std::memcpy(s + k * Lanes, src + k * plane, size_t(n));
    std::memcpy(d, dst, size_t(n) * 2);
    body(d, s, Lanes);
    std::memcpy(dst, d, size_t(n) * 2);
}

template <DestMode M> void PreparedSpan16(uint8_t* dst, const uint8_t* src, int plane, int n) {
    // The source advances one byte per pixel within each plane, while the target advances two.
    for (; n >= 8; n -= 8, dst += 16, src += 8)
        Prepared8x16<M>(dst, src, plane);
    if (n > 0)
        PlanarTail<8>(dst, src, plane, n,
                      [](uint8_t* d, const uint8_t* s, int p) { Prepared8x16<M>(d, s, p); });
}

template <DestMode M> PreparedSpanFn PreparedFor(PixelFormat target) {
    // R5G6B5 takes the planar 16-bit span; any other target takes the 32-bit one.
    return target == PixelFormat::R5G6B5 ? &PreparedSpan16<M> : &PreparedSpan32<M>;
}

} // namespace

SpanFn PickSpanSse2(PixelFormat target, Blend s, Blend d, Kind k, Source src) {
    return Picker<Sse2Span>::Pick(target, s, d, k, src);
}

PreparedSpanFn PickPreparedSpanSse2(PixelFormat target, Blend d) {
    // Any factor other than Zero or One selects the scaled mode.
    if (d == Blend::Zero) return PreparedFor<DestMode::Zero>(target);
    if (d == Blend::One) return PreparedFor<DestMode::One>(target);
    return PreparedFor<DestMode::Scaled>(target);
}

} // namespace d3d7::spans
