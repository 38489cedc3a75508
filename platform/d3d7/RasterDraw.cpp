// The fast rasteriser. Each call picks its inner loops once from the state (target format,
// blend factors, texture format, filter, addressing, and whether the call's diffuse colours are
// white, white with an alpha, or anything), then:
//  - triangle pairs that make an axis-aligned rectangle with an axis-aligned texture mapping and
//    one diffuse colour go to the rectangle loop: texel columns and rows are worked out once per
//    rectangle, and each row is one span;
//  - other triangles go to the general span loop: exact spans from the edge functions per row,
//    attributes stepped exactly (quotient and remainder) along the span;
//  - points and lines use the shared geometry, one pixel at a time.
// Every span ends in one loop (SpanLoops.h) that modulates, blends and writes many pixels a step;
// the rectangle loop hands it all the rows it can at once.
// All of it computes exactly what DrawReference computes: same set-up (RasterSetup.h), same
// colour rules (ColorRules.h). Nothing here is global but the settings (RasterChoice.h) and a
// test hook, so calls on disjoint clip rectangles of one
// target may run on different threads.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/Performance.h"
#include "platform/d3d7/Raster.h"
#include "platform/d3d7/RasterChoice.h"
#include "platform/d3d7/RasterSetup.h"
#include "platform/d3d7/SpanLoops.h"
#include "platform/d3d7/StreamList.h"
#include "platform/d3d7/TestHooks.h"
#include "platform/d3d7/Workers.h"

namespace d3d7 {
namespace {

using namespace raster;
using namespace spans;

constexpr int Chunk = 256; // pixels per span piece; the scratch buffers live on the stack
constexpr int PieceVertices = 6 * 256; // the fewest vertices a piece of a long list is given

// --- Prepared sources (SpanLoops.h) -------------------------------------------------------------

constexpr uint32_t FactorOf(Blend b, uint32_t alpha) {
    return b == Blend::Zero ? 0 : (b == Blend::One ? 255 : (b == Blend::SrcAlpha ? alpha : 255 - alpha));
}

// The prepared value of one source colour (already modulated) under reduced factors s and d.
constexpr uint32_t PrepareColour(uint32_t colour, Blend s, Blend d) {
    const uint32_t a = AlphaOf(colour), fs = FactorOf(s, a);
    return Argb(FactorOf(d, a), Mul8(RedOf(colour), fs), Mul8(GreenOf(colour), fs), Mul8(BlueOf(colour), fs));
}

// --- Texels ------------------------------------------------------------------------------------

template <PixelFormat F> inline uint32_t Texel(const uint8_t* row, int x) {
    if constexpr (F == PixelFormat::A8R8G8B8 || F == PixelFormat::X8R8G8B8) {
        uint32_t c;
        std::memcpy(&c, row + 4 * x, 4);
        return F == PixelFormat::X8R8G8B8 ? c | 0xFF000000u : c;
    } else {
        uint16_t p;
        std::memcpy(&p, row + 2 * x, 2);
        if constexpr (F == PixelFormat::A4R4G4B4)
            return FromA4R4G4B4(p);
        else if constexpr (F == PixelFormat::X1R5G5B5)
            return FromX1R5G5B5(p);
        else
            return FromR5G6B5(p);
    }
}

inline uint32_t Bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t top = ((c00 >> shift) & 0xFF) * (256 - fx) + ((c10 >> shift) & 0xFF) * fx;
        const uint32_t bottom = ((c01 >> shift) & 0xFF) * (256 - fx) + ((c11 >> shift) & 0xFF) * fx;
        result |= ((top * (256 - fy) + bottom * fy + 32768) >> 16) << shift;
    }
    return result;
}

// A texel coordinate to a texel index, by addressing mode.
struct Axis {
    int size;
    int mask; // size - 1 for powers of two, else -1
    template <Address A> int At(int64_t i) const {
        if constexpr (A == Address::Clamp) return int(i < 0 ? 0 : (i >= size ? size - 1 : i));
        if (mask >= 0) return int(i & mask);
        const int64_t r = i % size;
        return int(r < 0 ? r + size : r);
    }
    int At(int64_t i, Address a) const {
        return a == Address::Clamp ? At<Address::Clamp>(i) : At<Address::Wrap>(i);
    }
    // How many of the indices i, i + 1, ..., i + count - 1 map, from At(i) on, to texels that follow
    // each other (*step 1) or to the same texel (*step 0, clamped past an edge): at least 1.
    int Run(int64_t i, int count, Address a, int* step) const {
        const int first = At(i, a);
        *step = 1;
        if (a == Address::Clamp && (i < 0 || i >= size)) {
            *step = 0;
            return i < 0 ? int(std::min<int64_t>(count, -i)) : count;
        }
        return std::min(count, size - first);
    }
};
inline Axis MakeAxis(int size) {
    return Axis{size, (size & (size - 1)) == 0 ? size - 1 : -1};
}

struct Texture {
    const uint8_t* bits;
    int pitch;
    Axis u, v;
    const uint8_t* Row(int y) const { return bits + std::ptrdiff_t(y) * pitch; }
};

// One sample at texel coordinates (u, v) in 1/65536 texel.
template <PixelFormat F, Filter Fl, Address AU, Address AV>
inline uint32_t Sample(const Texture& t, int64_t u, int64_t v) {
    if constexpr (Fl == Filter::Point) {
        return Texel<F>(t.Row(t.v.At<AV>(v >> 16)), t.u.At<AU>(u >> 16));
    } else {
        const int64_t su = u - TexelOne / 2, sv = v - TexelOne / 2;
        const int64_t i = su >> 16, j = sv >> 16;
        const uint32_t fx = uint32_t(su >> 8) & 0xFF, fy = uint32_t(sv >> 8) & 0xFF;
        const int x0 = t.u.At<AU>(i), x1 = t.u.At<AU>(i + 1);
        const uint8_t* r0 = t.Row(t.v.At<AV>(j));
        const uint8_t* r1 = t.Row(t.v.At<AV>(j + 1));
        return Bilinear(Texel<F>(r0, x0), Texel<F>(r0, x1), Texel<F>(r1, x0), Texel<F>(r1, x1), fx, fy);
    }
}

// An attribute's exact value stepped along a span: q + r / den, 0 <= r < den. Kept in unsigned
// arithmetic so a step past the span's last pixel cannot overflow; the values used are exact.
struct Stepper {
    uint64_t q = 0, qs = 0;
    int64_t r = 0, rs = 0, den = 1;
    void Steps(const Plane& p, int64_t area) {
        const Wide d = p.nx * SubPixel, f = FloorDivWide(d, area);
        qs = uint64_t(int64_t(f)); // bounded whenever a span has two pixels (both inside)
        rs = int64_t(d - f * area);
        den = area;
    }
    void Start(const Plane& p, int64_t x, int64_t y) {
        const Wide n = p.Numerator(x, y), f = FloorDivWide(n, den);
        q = uint64_t(p.a0) + uint64_t(int64_t(f));
        r = int64_t(n - f * den);
    }
    int64_t Value() const { return int64_t(q); }
    void Next() {
        q += qs;
        r += rs;
        if (r >= den) r -= den, ++q;
    }
};

// n samples along a span of a triangle.
using TriangleFetchFn = void (*)(const Texture& t, Stepper& u, Stepper& v, int n, uint32_t* out);
template <PixelFormat F, Filter Fl, Address AU, Address AV>
void TriangleFetch(const Texture& t, Stepper& u, Stepper& v, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i, u.Next(), v.Next())
        out[i] = Sample<F, Fl, AU, AV>(t, u.Value(), v.Value());
}
using SampleFn = uint32_t (*)(const Texture& t, int64_t u, int64_t v);

// n point samples of one texture row through a column table.
using GatherFn = void (*)(const uint8_t* row, const int32_t* columns, int n, uint32_t* out);
template <PixelFormat F> void GatherPoint(const uint8_t* row, const int32_t* columns, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i)
        out[i] = Texel<F>(row, columns[i]);
}
// n linear samples between two rows through tables of column pairs and weights.
using GatherLinearFn = void (*)(const uint8_t* row0, const uint8_t* row1, uint32_t fy, const int32_t* c0,
                                const int32_t* c1, const uint8_t* fx, int n, uint32_t* out);
template <PixelFormat F>
void GatherLinear(const uint8_t* row0, const uint8_t* row1, uint32_t fy, const int32_t* c0, const int32_t* c1,
                  const uint8_t* fx, int n, uint32_t* out) {
    for (int i = 0; i < n; ++i)
        out[i] = Bilinear(Texel<F>(row0, c0[i]), Texel<F>(row0, c1[i]), Texel<F>(row1, c0[i]),
                          Texel<F>(row1, c1[i]), fx[i], fy);
}

struct Samplers {
    TriangleFetchFn fetch;
    SampleFn sample;
};
template <PixelFormat F, Filter Fl, Address AU, Address AV> Samplers SamplersFor() {
    return {&TriangleFetch<F, Fl, AU, AV>, &Sample<F, Fl, AU, AV>};
}
template <PixelFormat F, Filter Fl> Samplers PickSamplers2(Address au, Address av) {
    if (au == Address::Clamp)
        return av == Address::Clamp ? SamplersFor<F, Fl, Address::Clamp, Address::Clamp>()
                                    : SamplersFor<F, Fl, Address::Clamp, Address::Wrap>();
    return av == Address::Clamp ? SamplersFor<F, Fl, Address::Wrap, Address::Clamp>()
                                : SamplersFor<F, Fl, Address::Wrap, Address::Wrap>();
}
template <PixelFormat F> Samplers PickSamplers1(Filter filter, Address au, Address av) {
    return filter == Filter::Point ? PickSamplers2<F, Filter::Point>(au, av)
                                   : PickSamplers2<F, Filter::Linear>(au, av);
}
Samplers PickSamplers(PixelFormat f, Filter filter, Address au, Address av) {
    switch (f) {
    case PixelFormat::A8R8G8B8:
        return PickSamplers1<PixelFormat::A8R8G8B8>(filter, au, av);
    case PixelFormat::X8R8G8B8:
        return PickSamplers1<PixelFormat::X8R8G8B8>(filter, au, av);
    case PixelFormat::A4R4G4B4:
        return PickSamplers1<PixelFormat::A4R4G4B4>(filter, au, av);
    case PixelFormat::X1R5G5B5:
        return PickSamplers1<PixelFormat::X1R5G5B5>(filter, au, av);
    case PixelFormat::R5G6B5:
        break;
    }
    return PickSamplers1<PixelFormat::R5G6B5>(filter, au, av);
}
template <PixelFormat F> std::pair<GatherFn, GatherLinearFn> GathersFor() {
    return {&GatherPoint<F>, &GatherLinear<F>};
}
std::pair<GatherFn, GatherLinearFn> PickGathers(PixelFormat f) {
    switch (f) {
    case PixelFormat::A8R8G8B8:
        return GathersFor<PixelFormat::A8R8G8B8>();
    case PixelFormat::X8R8G8B8:
        return GathersFor<PixelFormat::X8R8G8B8>();
    case PixelFormat::A4R4G4B4:
        return GathersFor<PixelFormat::A4R4G4B4>();
    case PixelFormat::X1R5G5B5:
        return GathersFor<PixelFormat::X1R5G5B5>();
    case PixelFormat::R5G6B5:
        break;
    }
    return GathersFor<PixelFormat::R5G6B5>();
}

// --- One draw call ------------------------------------------------------------------------------

struct Context {
    const PixelBuffer* target;
    const RasterState* state;
    ClipRect clip;
    int targetBytes;
    bool textured;
    PixelFormat textureFormat;
    Texture texture;
    int textureWidth, textureHeight;
    Kind kind;           // what every constant diffuse colour of the call needs
    SpanFn span;         // source words, modulated by the call's kind
    SpanFn spanWhite;    // source words, already final
    SpanFn spanA4R4G4B4; // A4R4G4B4 texels in place, modulated by the call's kind
    Samplers mag, min;
    GatherFn gather;
    GatherLinearFn gatherLinear;
    // The call's prepared texture (see above), null when there is none.
    const uint8_t* prepared;
    int preparedPitch, preparedPlane, preparedStep; // row bytes, plane bytes, bytes per texel
    PreparedSpanFn preparedSpan;
    DrawStats* stats;

    uint8_t* Pixel(int x, int y) const {
        return target->bits + std::ptrdiff_t(y) * target->pitch + std::ptrdiff_t(x) * targetBytes;
    }
};

// The columns [*first, *last) of row y inside all three edges and the clip: the same test as the
// reference's per pixel, solved per edge with exact integer division.
// One row of n source colours through a span loop.
inline void SpanRow(SpanFn span, uint8_t* dst, const void* src, int n, uint32_t diffuse) {
    span(dst, 0, static_cast<const uint8_t*>(src), 0, n, 1, diffuse);
}

bool RowSpan(const Triangle& t, int y, int left, int right, int* first, int* last) {
    int64_t lo = left, hi = right;
    const int64_t py = int64_t(y) * SubPixel, px = int64_t(left) * SubPixel;
    for (const Edge& e : t.edge) {
        const int64_t k = e.At(px, py);     // value at column `left`
        const int64_t s = -e.dy * SubPixel; // change per column
        if (s == 0) {
            if (k < 0) return false;
        } else if (s > 0) {
            lo = std::max(lo, left + CeilDiv(-k, s));
        } else {
            hi = std::min(hi, left + FloorDiv(k, -s) + 1);
        }
    }
    if (lo >= hi) return false;
    *first = int(lo);
    *last = int(hi);
    return true;
}

void DrawTriangle(const Context& c, const Triangle& t) {
    if (c.stats) ++c.stats->triangles;
    const int top = std::max(t.top, c.clip.top), bottom = std::min(t.bottom + 1, c.clip.bottom);
    const int left = std::max(t.left, c.clip.left), right = std::min(t.right + 1, c.clip.right);
    if (left >= right) return;
    const bool gouraud = !t.constantDiffuse;
    const uint32_t diffuse = t.v[0].diffuse;
    const TriangleFetchFn fetch = (t.minifies ? c.min : c.mag).fetch;
    Stepper u, v, channel[4];
    if (c.textured) u.Steps(t.texU, t.area), v.Steps(t.texV, t.area);
    if (gouraud)
        for (int i = 0; i < 4; ++i)
            channel[i].Steps(t.channel[i], t.area);
    alignas(16) uint32_t colours[Chunk];
    if (!c.textured && !gouraud) std::fill(colours, colours + Chunk, diffuse);
    for (int y = top; y < bottom; ++y) {
        int x0, x1;
        if (!RowSpan(t, y, left, right, &x0, &x1)) continue;
        const int64_t px = int64_t(x0) * SubPixel, py = int64_t(y) * SubPixel;
        if (c.textured) u.Start(t.texU, px, py), v.Start(t.texV, px, py);
        if (gouraud)
            for (int i = 0; i < 4; ++i)
                channel[i].Start(t.channel[i], px, py);
        for (int x = x0; x < x1; x += Chunk) {
            const int n = std::min(Chunk, x1 - x);
            if (c.textured) fetch(c.texture, u, v, n, colours);
            if (gouraud) {
                for (int i = 0; i < n; ++i) {
                    uint32_t d = 0;
                    for (Stepper& s : channel)
                        d = (d << 8) | uint32_t(s.Value()), s.Next();
                    colours[i] = c.textured ? ModulateArgb(colours[i], d) : d;
                }
                SpanRow(c.spanWhite, c.Pixel(x, y), colours, n, 0);
            } else if (c.textured) {
                SpanRow(c.span, c.Pixel(x, y), colours, n, diffuse);
            } else {
                SpanRow(c.spanWhite, c.Pixel(x, y), colours, n, 0);
            }
        }
    }
}

// --- Rectangles ----------------------------------------------------------------------------------

struct alignas(64) Rect { // one cache line each
    int32_t xlo, xhi, ylo, yhi;
    int64_t ulo, uhi, vlo, vhi; // texture coordinates at the low and high edges
    uint32_t diffuse;
    bool minifies;
};

// Whether two triangles, given by the corners of their bounding rectangle that each touches (bit
// (x is high) | (y is high) << 1), take three corners each and miss opposite ones, so that they
// meet along a diagonal instead of overlapping.
bool MeetOnADiagonal(const int (&masks)[2]) {
    auto missing = [](int mask) {
        for (int corner = 0; corner < 4; ++corner)
            if (!(mask & (1 << corner))) return corner;
        return -1;
    };
    auto three = [](int mask) { return mask == 7 || mask == 11 || mask == 13 || mask == 14; };
    return three(masks[0]) && three(masks[1]) && missing(masks[0]) == 3 - missing(masks[1]);
}

void SetTextureEdges(int64_t ulo, int64_t uhi, int64_t vlo, int64_t vhi, Rect* out) {
    out->ulo = ulo, out->uhi = uhi, out->vlo = vlo, out->vhi = vhi;
    out->minifies =
        Minifies(Wide(uhi - ulo) * (vhi - vlo), int64_t(out->xhi - out->xlo) * (out->yhi - out->ylo));
}

// Whether triangles (a, b, c) and (d, e, f) together are one axis-aligned rectangle, each pixel
// covered by exactly one of them, with u depending on x alone, v on y alone, one diffuse colour.
// Such a pair gives, pixel for pixel, what the two triangles give: the top-left rule makes the
// pair's coverage the half-open rectangle, and both triangles share the exact attribute planes.
bool AsRectangle(const FixedVertex* const (&p)[6], bool textured, Rect* out) {
    int32_t xlo = p[0]->x, xhi = xlo, ylo = p[0]->y, yhi = ylo;
    for (const FixedVertex* v : p) {
        xlo = std::min(xlo, v->x), xhi = std::max(xhi, v->x);
        ylo = std::min(ylo, v->y), yhi = std::max(yhi, v->y);
    }
    if (xlo == xhi || ylo == yhi) return false;
    int masks[2] = {0, 0};
    const FixedVertex* atXlo = nullptr;
    const FixedVertex* atXhi = nullptr;
    const FixedVertex* atYlo = nullptr;
    const FixedVertex* atYhi = nullptr;
    for (int i = 0; i < 6; ++i) {
        const FixedVertex& v = *p[i];
        if ((v.x != xlo && v.x != xhi) || (v.y != ylo && v.y != yhi) || v.diffuse != p[0]->diffuse)
            return false;
        masks[i / 3] |= 1 << ((v.x == xhi) | ((v.y == yhi) << 1));
        if (textured) {
            const FixedVertex*& ax = v.x == xlo ? atXlo : atXhi;
            const FixedVertex*& ay = v.y == ylo ? atYlo : atYhi;
            if (!ax)
                ax = &v;
            else if (ax->u != v.u)
                return false;
            if (!ay)
                ay = &v;
            else if (ay->v != v.v)
                return false;
        }
    }
    if (!MeetOnADiagonal(masks)) return false;
    *out = Rect{xlo, xhi, ylo, yhi, 0, 0, 0, 0, p[0]->diffuse, false};
    if (textured) SetTextureEdges(atXlo->u, atXhi->u, atYlo->v, atYhi->v, out);
    return true;
}

// The exact texel coordinate at pixel centres first, first + 1, ... along one axis of a
// rectangle: lo + floor((hi - lo)·(16·i - edgeLo) / (edgeHi - edgeLo)), stepped exactly.
void AxisCoordinates(int64_t lo, int64_t hi, int32_t edgeLo, int32_t edgeHi, int first, int n, int64_t* out) {
    const int64_t den = int64_t(edgeHi) - edgeLo, delta = hi - lo;
    const int64_t num = delta * (int64_t(first) * SubPixel - edgeLo), f = FloorDiv(num, den);
    int64_t q = lo + f, r = num - f * den;
    const int64_t step = delta * SubPixel, qs = FloorDiv(step, den), rs = step - qs * den;
    for (int i = 0; i < n; ++i) {
        out[i] = q;
        q += qs;
        r += rs;
        if (r >= den) r -= den, ++q;
    }
}

// Along one axis of a rectangle, whether its mapping steps exactly one texel per pixel upwards;
// if so, the texel under pixel centre i is i + *offset. The exact coordinate at pixel i is then
// lo + 4096·(16·i - edgeLo) (delta / den = 65536 / 16), a whole number of texels plus a constant.
bool UnitStep(int64_t lo, int64_t hi, int32_t edgeLo, int32_t edgeHi, int64_t* offset) {
    if (hi - lo != (int64_t(edgeHi) - edgeLo) * (TexelOne / SubPixel)) return false;
    *offset = FloorDiv(lo - (TexelOne / SubPixel) * edgeLo, TexelOne);
    return true;
}

// The first texel of n columns from texel index i on, when those columns lie side by side in the
// texture after addressing; -1 when they do not.
int ContiguousColumns(const Axis& axis, Address mode, int64_t i, int n) {
    if (mode == Address::Clamp) return i >= 0 && i + n <= axis.size ? int(i) : -1;
    const int first = axis.At<Address::Wrap>(i);
    return first + n <= axis.size ? first : -1;
}

// A point-sampled rectangle drawn one texel per pixel, reading texture rows (or the call's
// prepared rows) in place: no per-pixel tables at all. False when the rectangle is not that case.
bool DrawUnitRectangle(const Context& c, const Rect& rect, int left, int right, int top, int bottom) {
    int64_t du, dv;
    if (!UnitStep(rect.ulo, rect.uhi, rect.xlo, rect.xhi, &du) ||
        !UnitStep(rect.vlo, rect.vhi, rect.ylo, rect.yhi, &dv))
        return false;
    const int n = right - left;
    const int column = ContiguousColumns(c.texture.u, c.state->addressU, left + du, n);
    if (column < 0) return false;
    const Address av = c.state->addressV;
    if (c.prepared) {
        if (c.stats) ++c.stats->preparedRectangles;
        const std::ptrdiff_t offset = std::ptrdiff_t(column) * c.preparedStep;
        for (int y = top; y < bottom; ++y) {
            const uint8_t* row = c.prepared + std::ptrdiff_t(c.texture.v.At(y + dv, av)) * c.preparedPitch;
            c.preparedSpan(c.Pixel(left, y), row + offset, c.preparedPlane, n);
        }
        return true;
    }
    SpanFn span;
    if (c.textureFormat == PixelFormat::A8R8G8B8)
        span = c.span;
    else if (c.textureFormat == PixelFormat::A4R4G4B4)
        span = c.spanA4R4G4B4;
    else
        return false;
    // Rows that read texture rows one after another (or one row again) go to the loop together.
    const std::ptrdiff_t offset = std::ptrdiff_t(column) * BytesPerPixel(c.textureFormat);
    for (int y = top; y < bottom;) {
        int step;
        const int rows = c.texture.v.Run(y + dv, bottom - y, av, &step);
        span(c.Pixel(left, y), c.target->pitch, c.texture.Row(c.texture.v.At(y + dv, av)) + offset,
             std::ptrdiff_t(step) * c.texture.pitch, n, rows, rect.diffuse);
        y += rows;
    }
    return true;
}

void DrawRectangle(const Context& c, const Rect& rect) {
    const int left = std::max(int(CeilDiv(rect.xlo, SubPixel)), c.clip.left);
    const int right = std::min(int(CeilDiv(rect.xhi, SubPixel)), c.clip.right);
    const int top = std::max(int(CeilDiv(rect.ylo, SubPixel)), c.clip.top);
    const int bottom = std::min(int(CeilDiv(rect.yhi, SubPixel)), c.clip.bottom);
    if (c.stats) ++c.stats->rectangles;
    if (left >= right || top >= bottom) return;
    alignas(16) uint32_t colours[Chunk];
    if (!c.textured) {
        std::fill(colours, colours + Chunk, rect.diffuse);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; x += Chunk)
                SpanRow(c.spanWhite, c.Pixel(x, y), colours, std::min(Chunk, right - x), 0);
        return;
    }
    const bool linear = (rect.minifies ? c.state->minFilter : c.state->magFilter) == Filter::Linear;
    if (!linear && DrawUnitRectangle(c, rect, left, right, top, bottom)) {
        if (c.stats) ++c.stats->directRectangles;
        return;
    }
    const Address au = c.state->addressU, av = c.state->addressV;
    const int texelBytes = BytesPerPixel(c.textureFormat);
    int64_t coordinates[Chunk];
    int32_t columns0[Chunk], columns1[Chunk];
    uint8_t weights[Chunk];
    const uint8_t* rows0[Chunk];
    const uint8_t* rows1[Chunk];
    uint32_t rowWeights[Chunk];
    bool direct = true;
    for (int y0 = top; y0 < bottom; y0 += Chunk) {
        const int rows = std::min(Chunk, bottom - y0);
        AxisCoordinates(rect.vlo, rect.vhi, rect.ylo, rect.yhi, y0, rows, coordinates);
        for (int j = 0; j < rows; ++j) {
            const int64_t s = linear ? coordinates[j] - TexelOne / 2 : coordinates[j];
            rows0[j] = c.texture.Row(c.texture.v.At(s >> 16, av));
            if (linear)
                rows1[j] = c.texture.Row(c.texture.v.At((s >> 16) + 1, av)),
                rowWeights[j] = uint32_t(s >> 8) & 0xFF;
        }
        for (int x = left; x < right; x += Chunk) {
            const int n = std::min(Chunk, right - x);
            AxisCoordinates(rect.ulo, rect.uhi, rect.xlo, rect.xhi, x, n, coordinates);
            bool contiguous = !linear;
            for (int i = 0; i < n; ++i) {
                const int64_t s = linear ? coordinates[i] - TexelOne / 2 : coordinates[i];
                columns0[i] = c.texture.u.At(s >> 16, au);
                if (linear) columns1[i] = c.texture.u.At((s >> 16) + 1, au), weights[i] = uint8_t(s >> 8);
                contiguous = contiguous && columns0[i] == columns0[0] + i;
            }
            // 1:1 point sampling of A8R8G8B8 or A4R4G4B4 reads the texture rows in place.
            const bool inPlace = contiguous && (c.textureFormat == PixelFormat::A8R8G8B8 ||
                                                c.textureFormat == PixelFormat::A4R4G4B4);
            direct = direct && inPlace;
            const SpanFn span = c.textureFormat == PixelFormat::A4R4G4B4 && inPlace ? c.spanA4R4G4B4 : c.span;
            const std::ptrdiff_t offset = std::ptrdiff_t(columns0[0]) * texelBytes;
            for (int j = 0; j < rows; ++j) {
                uint8_t* out = c.Pixel(x, y0 + j);
                if (inPlace) {
                    SpanRow(span, out, rows0[j] + offset, n, rect.diffuse);
                    continue;
                }
                if (linear)
                    c.gatherLinear(rows0[j], rows1[j], rowWeights[j], columns0, columns1, weights, n,
                                   colours);
                else
                    c.gather(rows0[j], columns0, n, colours);
                SpanRow(span, out, colours, n, rect.diffuse);
            }
        }
    }
    if (c.stats && direct) ++c.stats->directRectangles;
}

// --- Points and lines -----------------------------------------------------------------------------

void DrawFragment(const Context& c, const Fragment& f) {
    if (c.stats) ++c.stats->fragments;
    const uint32_t colour =
        c.textured ? ModulateArgb(c.mag.sample(c.texture, f.u, f.v), f.diffuse) : f.diffuse;
    SpanRow(c.spanWhite, c.Pixel(f.x, f.y), &colour, 1, 0);
}

// --- Recorded draws ------------------------------------------------------------------------------

uint32_t TexelAt(const TextureInfo& t, int x, int y) {
    const uint8_t* row = t.bits + std::ptrdiff_t(y) * t.pitch;
    switch (t.format) {
    case PixelFormat::A8R8G8B8:
        return Texel<PixelFormat::A8R8G8B8>(row, x);
    case PixelFormat::X8R8G8B8:
        return Texel<PixelFormat::X8R8G8B8>(row, x);
    case PixelFormat::A4R4G4B4:
        return Texel<PixelFormat::A4R4G4B4>(row, x);
    case PixelFormat::X1R5G5B5:
        return Texel<PixelFormat::X1R5G5B5>(row, x);
    case PixelFormat::R5G6B5:
        break;
    }
    return Texel<PixelFormat::R5G6B5>(row, x);
}

enum class PrimitiveType : uint8_t { Rectangle, Triangle, Point, Line };

// One primitive of a recorded draw, in draw order, with the rows it may touch: a band outside
// them skips it. Statistics count it in the band holding its top row, so exactly once.
struct alignas(16) Primitive {
    int top, bottom; // rows [top, bottom) within the clip, possibly empty; top counts it
    int index;       // into rects, or the first of its vertices
    PrimitiveType type;
};

// A list's rows [0, height) cut into count bands: band b holds rows [Top(b), Top(b + 1)).
struct Bands {
    int height, count;
    std::vector<int> of; // each row's band

    Bands(int rows, int bands) : height(rows), count(bands), of(size_t(rows)) {
        for (int b = 0; b < count; ++b)
            std::fill(of.begin() + Top(b), of.begin() + Top(b + 1), b);
    }
    int Top(int band) const { return int(int64_t(height) * band / count); }
    int Of(int row) const { return of[size_t(row)]; }
};

} // namespace

struct DrawList::Entry {
    bool fill = false;
    PixelBuffer target;
    ClipRect clip;
    uint32_t fillValue = 0;
    RasterState state;
    TextureInfo info;
    Kind kind = Kind::White;
    InstructionSet set = InstructionSet::Sse2;
    // The call's prepared texture; empty when it has none.
    std::vector<uint8_t> prepared;
    int preparedPitch = 0, preparedPlane = 0, preparedStep = 0;
    PreparedSpanFn preparedSpan = nullptr;
    // The call's screen vertices as they came, taken apart by Record when the list is drawn:
    // count of them from `from` on, in this entry's own `given` or in an earlier piece's.
    std::vector<ScreenVertex> given;
    const ScreenVertex* from = nullptr;
    int count = 0;
    Topology topology = Topology::TriangleList;
    std::vector<FixedVertex> vertices;
    StreamList<Rect> rects;
    // The primitives each band of rows meets, in draw order, band by band: a band reads its own
    // list straight through. A primitive that meets no row of the clip goes to the band of the
    // row that counts it, so that statistics see every primitive.
    std::vector<StreamList<Primitive>> bins;

    void Reset() {
        fill = false;
        prepared.clear();
        // given keeps its vertices: it is overwritten whole, and a draw that hands its vertices
        // over gets a vector of the size it last had back to fill.
        from = nullptr;
        count = 0;
        vertices.clear();
        rects.clear();
        for (StreamList<Primitive>& bin : bins)
            bin.clear();
    }
    void Record(const Bands& bands);
    void Keep(const Primitive& p, const Bands& bands);
    void DrawRows(int top, int bottom, int band, DrawStats* stats) const;
    void FillRows(int top, int bottom) const;
};

namespace {

using Entry = DrawList::Entry;

// The rows [top, bottom) clamped to the clip, and the row that counts the primitive.
Primitive Place(const ClipRect& clip, PrimitiveType type, int index, int top, int bottom) {
    Primitive p;
    p.type = type;
    p.index = index;
    p.top = std::max(top, clip.top);
    p.bottom = std::min(bottom, clip.bottom);
    // One that meets no row of the clip is counted in the nearest row.
    if (p.top >= p.bottom) p.top = p.bottom = std::min(p.top, clip.bottom - 1);
    return p;
}

// Prepared texels for the call's one diffuse colour under the reduced factors s and d.
void Prepare(Entry& e, uint32_t diffuse, Blend s, Blend d) {
    const TextureInfo& t = e.info;
    const int w = t.width, h = t.height;
    const bool planar = e.target.format == PixelFormat::R5G6B5;
    e.preparedPitch = 4 * w;
    e.preparedPlane = planar ? w : 0;
    e.preparedStep = planar ? 1 : 4;
    e.prepared.resize(size_t(4) * size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = e.prepared.data() + size_t(y) * size_t(e.preparedPitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = PrepareColour(ModulateArgb(TexelAt(t, x, y), diffuse), s, d);
            if (planar) {
                row[x] = uint8_t(p), row[w + x] = uint8_t(p >> 8), row[2 * w + x] = uint8_t(p >> 16),
                row[3 * w + x] = uint8_t(p >> 24);
            } else {
                std::memcpy(row + 4 * x, &p, 4);
            }
        }
    }
    e.preparedSpan = PickPreparedSpan(e.target.format, d, e.set);
}

// Sorts the six vertices onto the two values of one coordinate, the attribute following it (u for
// x, v for y): side[i] is 0 for the first vertex's value, 1 for the other's. Returns the first
// vertex with the other value, or -1 when there are not exactly two with their attribute each. A
// NaN equals nothing, not even itself, so each vertex keeps the side it was found on.
int TwoSides(const ScreenVertex* v, float ScreenVertex::*coordinate, float ScreenVertex::*attribute,
             int (&side)[6]) {
    int other = -1;
    side[0] = 0;
    for (int i = 1; i < 6; ++i) {
        const float c = v[i].*coordinate, a = v[i].*attribute;
        if (c == v[0].*coordinate) {
            if (a != v[0].*attribute) return -1;
            side[i] = 0;
        } else if (other < 0) {
            other = i, side[i] = 1;
        } else if (c == v[other].*coordinate && a == v[other].*attribute) {
            side[i] = 1;
        } else {
            return -1;
        }
    }
    return other;
}

// The six vertices of a pair of list triangles snapped as ToFixedVertex snaps them, each distinct
// value once: a sprite's quad has two x values and two y values, u following x and v following
// y, so eight conversions do instead of twenty-four (equal values snap equal). SnapQuad returns
// false when the vertices are not of that shape.
struct SnappedQuad {
    int sideX[6], sideY[6]; // each vertex's value: 0 that of vertex 0, 1 the other
    int32_t fx[2], fy[2];
    int64_t fu[2], fv[2];

    FixedVertex Vertex(const ScreenVertex* v, int i) const {
        return FixedVertex{fx[sideX[i]], fy[sideY[i]], fu[sideX[i]], fv[sideY[i]], v[i].diffuse};
    }
};

bool SnapQuad(const ScreenVertex* v, int tw, int th, SnappedQuad* q) {
    const int x1 = TwoSides(v, &ScreenVertex::x, &ScreenVertex::u, q->sideX);
    const int y1 = TwoSides(v, &ScreenVertex::y, &ScreenVertex::v, q->sideY);
    if (x1 < 0 || y1 < 0) return false;
    q->fx[0] = ToFixed(v[0].x), q->fx[1] = ToFixed(v[x1].x);
    q->fy[0] = ToFixed(v[0].y), q->fy[1] = ToFixed(v[y1].y);
    q->fu[0] = ToTexel(v[0].u, tw), q->fu[1] = ToTexel(v[x1].u, tw);
    q->fv[0] = ToTexel(v[0].v, th), q->fv[1] = ToTexel(v[y1].v, th);
    return true;
}

// The rectangle between a quad's two snapped sides on each axis, whichever side is the higher.
Rect RectangleOfSides(const SnappedQuad& q, uint32_t diffuse, bool textured) {
    const int highX = q.fx[1] > q.fx[0], highY = q.fy[1] > q.fy[0];
    Rect out{q.fx[1 - highX], q.fx[highX], q.fy[1 - highY], q.fy[highY], 0, 0, 0, 0, diffuse, false};
    if (textured) SetTextureEdges(q.fu[1 - highX], q.fu[highX], q.fv[1 - highY], q.fv[highY], &out);
    return out;
}

// What AsRectangle finds for the quad's six snapped vertices, read off the quad's two sides:
// every vertex on a side has that side's value and attribute, so only the colours and the
// corners each triangle takes are left to check.
bool AsRectangle(const SnappedQuad& q, const ScreenVertex* v, bool textured, Rect* out) {
    if (q.fx[0] == q.fx[1] || q.fy[0] == q.fy[1]) return false;
    const int highX = q.fx[1] > q.fx[0], highY = q.fy[1] > q.fy[0];
    int masks[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        if (v[i].diffuse != v[0].diffuse) return false;
        masks[i / 3] |= 1 << ((q.sideX[i] == highX) | ((q.sideY[i] == highY) << 1));
    }
    if (!MeetOnADiagonal(masks)) return false;
    *out = RectangleOfSides(q, v[0].diffuse, textured);
    return true;
}

// The quad as the engine's sprite batch writes it: (left, top) (right, top) (left, bottom), then
// (right, top) (right, bottom) (left, bottom), u following x and v following y, one colour. Its
// two triangles always meet on a diagonal, so the rectangle is read off vertices 0, 1 and 2,
// snapped as SnapQuad snaps them: the same rectangle AsRectangle finds, without searching the six
// vertices for their sides. False for any other quad (or a NaN), which goes the general way.
bool SpriteRectangle(const ScreenVertex* v, int tw, int th, bool textured, Rect* out) {
    const bool order = v[2].x == v[0].x && v[5].x == v[0].x && v[3].x == v[1].x && v[4].x == v[1].x &&
                       v[1].y == v[0].y && v[3].y == v[0].y && v[4].y == v[2].y && v[5].y == v[2].y &&
                       v[2].u == v[0].u && v[5].u == v[0].u && v[3].u == v[1].u && v[4].u == v[1].u &&
                       v[1].v == v[0].v && v[3].v == v[0].v && v[4].v == v[2].v && v[5].v == v[2].v;
    if (!order) return false;
    for (int i = 1; i < 6; ++i)
        if (v[i].diffuse != v[0].diffuse) return false;
    SnappedQuad q{};
    q.fx[0] = ToFixed(v[0].x), q.fx[1] = ToFixed(v[1].x), q.fy[0] = ToFixed(v[0].y), q.fy[1] = ToFixed(v[2].y);
    if (q.fx[0] == q.fx[1] || q.fy[0] == q.fy[1]) return false;
    if (textured) {
        q.fu[0] = ToTexel(v[0].u, tw), q.fu[1] = ToTexel(v[1].u, tw);
        q.fv[0] = ToTexel(v[0].v, th), q.fv[1] = ToTexel(v[2].v, th);
    }
    *out = RectangleOfSides(q, v[0].diffuse, textured);
    return true;
}

void RecordPrimitives(Entry& e, const Bands& bands, const ScreenVertex* vertices, int count, Topology topology) {
    const bool textured = e.info.bits != nullptr;
    const int tw = e.info.width, th = e.info.height;
    auto fixed = [&](int i) { return ToFixedVertex(vertices[i], tw, th); };
    const ClipRect& clip = e.clip;
    if (topology == Topology::PointList || topology == Topology::LineList) {
        const bool points = topology == Topology::PointList;
        const int n = points ? count : count & ~1;
        for (int i = 0; i < n; ++i)
            e.vertices.push_back(fixed(i));
        for (int i = 0; i < n; i += points ? 1 : 2) {
            // Lines may step anywhere between their ends; every band walks them.
            const int row = points ? PointPixel(e.vertices[size_t(i)].y) : clip.top;
            e.Keep(points ? Place(clip, PrimitiveType::Point, i, row, row + 1)
                          : Place(clip, PrimitiveType::Line, i, clip.top, clip.bottom),
                   bands);
        }
        return;
    }
    // Triangles in order; a pair that makes a rectangle (list: 2k and 2k + 1; strip: any two
    // consecutive) goes to the rectangle loop as one.
    const int triangles = TriangleCount(topology, count);
    // A strip's vertices serve three triangles each, so they are snapped once, in a loop of their
    // own; a list's are snapped as its triangles come, a sprite's quad by SnapQuad.
    const bool strip = topology == Topology::TriangleStrip;
    static thread_local std::vector<FixedVertex> snapped;
    if (strip) {
        snapped.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            snapped[size_t(i)] = fixed(i);
    }
    auto at = [&](int i) { return strip ? snapped[size_t(i)] : fixed(i); };
    FixedVertex v[6];
    SnappedQuad quad;
    for (int k = 0; k < triangles;) {
        const bool pairable = k + 1 < triangles && (strip || k % 2 == 0);
        const ScreenVertex* const given = vertices + 3 * k;
        Rect rect;
        bool isRect = false;
        if (pairable && !strip && SpriteRectangle(given, tw, th, textured, &rect)) {
            isRect = true;
        } else if (pairable && !strip && SnapQuad(given, tw, th, &quad)) {
            isRect = AsRectangle(quad, given, textured, &rect);
            if (!isRect)
                for (int i = 0; i < 3; ++i)
                    v[i] = quad.Vertex(given, i);
        } else {
            int a, b, c;
            TriangleVertices(topology, k, &a, &b, &c);
            v[0] = at(a), v[1] = at(b), v[2] = at(c);
            if (pairable) {
                TriangleVertices(topology, k + 1, &a, &b, &c);
                v[3] = at(a), v[4] = at(b), v[5] = at(c);
                const FixedVertex* const pair[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
                isRect = AsRectangle(pair, textured, &rect);
            }
        }
        if (isRect) {
            e.Keep(Place(clip, PrimitiveType::Rectangle, int(e.rects.size()), int(CeilDiv(rect.ylo, SubPixel)),
                         int(CeilDiv(rect.yhi, SubPixel))),
                   bands);
            e.rects.push_back(rect);
            k += 2;
            continue;
        }
        Triangle t;
        if (SetupTriangle(v[0], v[1], v[2], &t)) {
            e.Keep(Place(clip, PrimitiveType::Triangle, int(e.vertices.size()), t.top, t.bottom + 1), bands);
            e.vertices.insert(e.vertices.end(), v, v + 3);
        }
        ++k;
    }
}

} // namespace

void DrawList::Entry::FillRows(int top, int bottom) const {
    top = std::max(top, clip.top), bottom = std::min(bottom, clip.bottom);
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = target.bits + std::ptrdiff_t(y) * target.pitch;
        if (target.format == PixelFormat::R5G6B5) {
            uint16_t* p = reinterpret_cast<uint16_t*>(row) + clip.left;
            std::fill(p, p + (clip.right - clip.left), uint16_t(fillValue));
        } else {
            uint32_t* p = reinterpret_cast<uint32_t*>(row) + clip.left;
            std::fill(p, p + (clip.right - clip.left), fillValue);
        }
    }
}

void DrawList::Entry::Keep(const Primitive& p, const Bands& bands) {
    if (p.top >= p.bottom) {
        bins[size_t(bands.Of(p.top))].push_back(p);
        return;
    }
    for (int b = bands.Of(p.top), last = bands.Of(p.bottom - 1); b <= last; ++b)
        bins[size_t(b)].push_back(p);
}

void DrawList::Entry::DrawRows(int top, int bottom, int band, DrawStats* stats) const {
    if (fill) {
        FillRows(top, bottom);
        return;
    }
    Context c;
    c.target = &target;
    c.state = &state;
    c.clip = clip;
    c.clip.top = std::max(clip.top, top);
    c.clip.bottom = std::min(clip.bottom, bottom);
    c.targetBytes = BytesPerPixel(target.format);
    c.textured = info.bits != nullptr;
    c.textureFormat = info.format;
    c.textureWidth = info.width;
    c.textureHeight = info.height;
    c.texture = Texture{info.bits, info.pitch, MakeAxis(info.width), MakeAxis(info.height)};
    c.kind = kind;
    const Blend s = state.blend ? Reduced(state.source) : Blend::One;
    const Blend d = state.blend ? Reduced(state.destination) : Blend::Zero;
    c.span = PickSpan(target.format, s, d, kind, Source::Argb, set);
    c.spanWhite = PickSpan(target.format, s, d, Kind::White, Source::Argb, set);
    c.spanA4R4G4B4 = PickSpan(target.format, s, d, kind, Source::A4R4G4B4, set);
    c.mag = PickSamplers(info.format, state.magFilter, state.addressU, state.addressV);
    c.min = PickSamplers(info.format, state.minFilter, state.addressU, state.addressV);
    std::tie(c.gather, c.gatherLinear) = PickGathers(info.format);
    c.prepared = prepared.empty() ? nullptr : prepared.data();
    c.preparedPitch = preparedPitch, c.preparedPlane = preparedPlane, c.preparedStep = preparedStep;
    c.preparedSpan = preparedSpan;
    const bool bandEmpty = c.clip.Empty();

    auto fragment = [&](const Fragment& f) { DrawFragment(c, f); };
    // A band draws a scattered few of the rectangles, which are past the caches by then: each is
    // fetched a few primitives ahead of its turn.
    constexpr size_t ahead = 16;
    const StreamList<Primitive>& bin = bins[size_t(band)];
    const size_t count = bin.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count && bin[i + ahead].type == PrimitiveType::Rectangle)
            __builtin_prefetch(&rects[size_t(bin[i + ahead].index)]);
        const Primitive& p = bin[i];
        c.stats = stats && p.top >= top && p.top < bottom ? stats : nullptr;
        if (!c.stats && (bandEmpty || p.bottom <= c.clip.top || p.top >= c.clip.bottom)) continue;
        switch (p.type) {
        case PrimitiveType::Rectangle:
            DrawRectangle(c, rects[size_t(p.index)]);
            break;
        case PrimitiveType::Triangle: {
            Triangle t;
            const FixedVertex* v = &vertices[size_t(p.index)];
            SetupTriangle(v[0], v[1], v[2], &t);
            DrawTriangle(c, t);
            break;
        }
        case PrimitiveType::Point:
            c.stats = stats; // fragments count where they are drawn
            if (!bandEmpty) RasterizePoint(vertices[size_t(p.index)], c.clip, fragment);
            break;
        case PrimitiveType::Line:
            c.stats = stats;
            if (!bandEmpty)
                RasterizeLine(vertices[size_t(p.index)], vertices[size_t(p.index) + 1], c.clip, fragment);
            break;
        }
    }
}

DrawList::DrawList() = default;
DrawList::~DrawList() = default;

DrawList::Entry& DrawList::Next() {
    if (used_ == entries_.size()) entries_.push_back(std::make_unique<Entry>());
    Entry& e = *entries_[used_++];
    e.Reset();
    return e;
}

void DrawList::Add(const PixelBuffer& target, const RasterState& state, Topology topology,
                   const ScreenVertex* vertices, int count) {
    if (!vertices || count <= 0) return;
    if (ReferenceRasteriser()) {
        DrawReference(target, state, topology, vertices, count);
        return;
    }
    Entry* e = Begin(target, state, topology);
    if (!e) return;
    e->given.assign(vertices, vertices + count);
    AddPieces(*e, target, state);
}

void DrawList::Add(const PixelBuffer& target, const RasterState& state, Topology topology,
                   std::vector<ScreenVertex>& vertices) {
    if (vertices.empty() || vertices.size() > size_t(INT32_MAX)) return;
    if (ReferenceRasteriser()) {
        DrawReference(target, state, topology, vertices.data(), int(vertices.size()));
        return;
    }
    Entry* e = Begin(target, state, topology);
    if (!e) return;
    e->given.swap(vertices);
    AddPieces(*e, target, state);
}

// A long triangle list is cut into pieces of whole triangle pairs, one entry each, so that taking
// it apart is spread over the threads as drawing it is; drawn in order, the pieces draw what the
// whole list draws. Each piece is taken apart by itself: the vertices in it decide its span
// loops' kind and whether it prepares its texels, and every choice draws the same pixels.
void DrawList::AddPieces(Entry& first, const PixelBuffer& target, const RasterState& state) {
    const int count = int(first.given.size());
    const int pieces = first.topology == Topology::TriangleList
                           ? std::max(1, std::min(WorkerThreads(), count / PieceVertices))
                           : 1;
    const int size = count / 6 / pieces * 6; // whole pairs of triangles
    const ScreenVertex* v = first.given.data();
    first.from = v;
    first.count = pieces == 1 ? count : size;
    for (int i = 1; i < pieces; ++i) {
        Entry& e = *Begin(target, state, first.topology);
        e.from = v + size_t(i) * size_t(size);
        e.count = i + 1 < pieces ? size : count - i * size;
    }
}

// A new entry for a draw of the state, or null when the draw can write nothing.
DrawList::Entry* DrawList::Begin(const PixelBuffer& target, const RasterState& state, Topology topology) {
    ClipRect clip;
    if (!ClipFor(target, state, &clip)) return nullptr;
    Entry& e = Next();
    e.target = target;
    e.clip = clip;
    e.state = state;
    e.state.texture = nullptr; // the description lives on in info
    e.info = TextureFor(state);
    e.set = ActiveInstructionSet();
    e.topology = topology;
    return &e;
}

// Takes the call apart: primitives found, span loops' kind chosen, texels prepared. Runs when
// the list is drawn, one entry a job, so that this work too is spread over the threads.
void DrawList::Entry::Record(const Bands& bands) {
    if (fill) return;
    bins.resize(size_t(bands.count));
    if (count == 0) return;
    const ScreenVertex* v = from;
    // The call's diffuse colours decide how much modulation the span loop does.
    bool white = true, whiteRgb = true, single = true;
    for (int i = 0; i < count; ++i) {
        white = white && v[i].diffuse == 0xFFFFFFFFu;
        whiteRgb = whiteRgb && (v[i].diffuse & 0xFFFFFFu) == 0xFFFFFFu;
        single = single && v[i].diffuse == v[0].diffuse;
    }
    kind = white ? Kind::White : (whiteRgb ? Kind::WhiteRgb : Kind::Constant);
    RecordPrimitives(*this, bands, v, count, topology);
    // One colour over one point-sampled texture with rectangles to draw: prepare the texels, unless
    // the texture is far larger than what the call could draw from it.
    const bool pointSampled = state.magFilter == Filter::Point || state.minFilter == Filter::Point;
    if (info.bits && single && pointSampled && !rects.empty() &&
        int64_t(info.width) * info.height <= int64_t(256) * count) {
        const Blend s = state.blend ? Reduced(state.source) : Blend::One;
        const Blend d = state.blend ? Reduced(state.destination) : Blend::Zero;
        Prepare(*this, v[0].diffuse, s, d);
    }
    count = 0;
}

void DrawList::AddFill(const PixelBuffer& target, int left, int top, int right, int bottom, uint32_t value) {
    if (target.format != PixelFormat::R5G6B5 && target.format != PixelFormat::X8R8G8B8) return;
    ClipRect clip{std::max(left, 0), std::max(top, 0), std::min(right, target.width),
                  std::min(bottom, target.height)};
    if (!target.bits || clip.Empty()) return;
    Entry& e = Next();
    e.fill = true;
    e.target = target;
    e.clip = clip;
    e.fillValue = value;
    if (ReferenceRasteriser()) { // a fill is as plain as it gets: done now, in order
        e.FillRows(clip.top, clip.bottom);
        --used_;
    }
}

bool DrawList::Empty() const {
    return used_ == 0;
}

void DrawList::Clear() {
    used_ = 0;
}

namespace {

std::atomic<bool> g_reference{false};
std::atomic<bool> g_broken{false};
std::atomic<int> g_brokenX{0}, g_brokenY{0};
std::atomic<uint32_t> g_brokenValue{0};

void BreakPixelOnPurpose(const PixelBuffer& target) {
    if (!g_broken.load(std::memory_order_relaxed)) return;
    const int x = g_brokenX, y = g_brokenY;
    if (!target.bits || x < 0 || y < 0 || x >= target.width || y >= target.height) return;
    uint8_t* row = target.bits + std::ptrdiff_t(y) * target.pitch;
    const uint32_t value = g_brokenValue;
    if (target.format == PixelFormat::R5G6B5) {
        const uint16_t narrow = uint16_t(value);
        std::memcpy(row + 2 * x, &narrow, 2);
    } else {
        std::memcpy(row + 4 * x, &value, 4);
    }
}

} // namespace

void SetReferenceRasteriser(bool on) {
    g_reference = on;
}

bool ReferenceRasteriser() {
    return g_reference.load(std::memory_order_relaxed);
}

void SetBrokenPixel(bool on, int x, int y, uint32_t value) {
    g_brokenX = x;
    g_brokenY = y;
    g_brokenValue = value;
    g_broken = on;
}

void DrawList::DrawAll(DrawStats* stats) {
    int height = 0;
    long rowBytes = 0;
    for (size_t i = 0; i < used_; ++i) {
        height = std::max(height, entries_[i]->clip.bottom);
        rowBytes = std::max(rowBytes, long(entries_[i]->target.pitch));
    }
    if (height == 0) return;
    const Bands bands(height, BandCount(WorkerThreads(), height, rowBytes, CacheBytes()));
    RunJobs(int(used_), [&](int i) {
        entries_[size_t(i)]->Record(bands);
        StreamList<Primitive>::Publish();
    });
    // The bands with the most to draw first, so that the threads run out of work at about the
    // same time instead of one waiting while another draws a last large band.
    std::vector<size_t> work(size_t(bands.count), 0);
    for (size_t i = 0; i < used_; ++i) // a fill clears every band alike; its lists are old
        if (!entries_[i]->fill)
            for (size_t b = 0; b < work.size(); ++b)
                work[b] += entries_[i]->bins[b].size();
    std::vector<int> order(size_t(bands.count));
    for (int b = 0; b < bands.count; ++b)
        order[size_t(b)] = b;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return work[size_t(a)] > work[size_t(b)]; });
    std::vector<DrawStats> counts(static_cast<size_t>(bands.count));
    RunJobs(bands.count, [&](int job) {
        const int band = order[size_t(job)];
        for (size_t i = 0; i < used_; ++i)
            entries_[i]->DrawRows(bands.Top(band), bands.Top(band + 1), band,
                                  stats ? &counts[size_t(band)] : nullptr);
    });
    BreakPixelOnPurpose(entries_[used_ - 1]->target);
    if (stats)
        for (const DrawStats& c : counts) {
            stats->rectangles += c.rectangles;
            stats->directRectangles += c.directRectangles;
            stats->preparedRectangles += c.preparedRectangles;
            stats->triangles += c.triangles;
            stats->fragments += c.fragments;
        }
}

int BandCount(int threads, int rows, long rowBytes, long cacheBytes) {
    threads = std::max(threads, 1);
    int bands = threads;
    if (cacheBytes > 0 && rowBytes > 0) {
        const long rowsPerBand = std::max(1L, cacheBytes / 2 / rowBytes);
        const long needed = (long(rows) + rowsPerBand - 1) / rowsPerBand;
        bands = int(std::max<long>(threads, (needed + threads - 1) / threads * threads));
    }
    return std::max(1, std::min(bands, rows));
}

void Draw(const PixelBuffer& target, const RasterState& state, Topology topology,
          const ScreenVertex* vertices, int count, DrawStats* stats) {
    DrawList list;
    list.Add(target, state, topology, vertices, count);
    list.DrawAll(stats);
}

void Draw(const PixelBuffer& target, const RasterState& state, Topology topology,
          const ScreenVertex* vertices, int count) {
    Draw(target, state, topology, vertices, count, nullptr);
}

} // namespace d3d7
