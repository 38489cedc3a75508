// The rasteriser's rules, checked on pixels: fill rule, texel selection, addressing, filtering,
// modulation, blending, points, lines, strips and clipping. Every rule is checked on both Draw
// (the fast paths) and DrawReference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/unit/RasterSurface.h"

namespace {

using namespace rastertest;

// --- Bands of rows ----------------------------------------------------------------------------

TEST(RasterBands, AWholeNumberPerThreadEachFillingAtMostHalfTheCache) {
    struct Case {
        int threads, rows;
        long rowBytes, cacheBytes;
        int bands;
    };
    const Case cases[] = {
        {2, 600, 3200, 0, 2},         // cache unknown: one band per thread
        {1, 600, 3200, 0, 1},         //
        {2, 600, 3200, 4 << 20, 2},   // the frame fits: still one per thread
        {2, 600, 3200, 1 << 20, 4},   // 1.9 MB of rows, 512 KiB a band
        {2, 600, 3200, 512 << 10, 8}, // 256 KiB a band: 80 rows, 8 bands
        {1, 600, 3200, 512 << 10, 8}, //
        {3, 600, 3200, 512 << 10, 9}, // a multiple of the threads
        {2, 600, 1600, 512 << 10, 4}, // 16-bit rows
        {2, 5, 3200, 1024, 5},        // never more bands than rows
        {4, 3, 3200, 0, 3},           //
        {0, 600, 3200, 0, 1},         // at least one
    };
    for (const Case& c : cases)
        EXPECT_EQ(BandCount(c.threads, c.rows, c.rowBytes, c.cacheBytes), c.bands)
            << c.threads << " threads, " << c.rows << " rows of " << c.rowBytes << " bytes, cache "
            << c.cacheBytes;
}

// --- Colour rules ----------------------------------------------------------------------------

TEST(RasterColorRules, MultiplyRoundsToNearest) {
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t nearest = uint32_t(std::lround(a * b / 255.0));
            ASSERT_EQ(Mul8(a, b), nearest) << a << " * " << b;
            ASSERT_EQ(Mul8(a, b), (a * b + 127) / 255) << a << " * " << b;
            // The span loops' form: the high half of t · 257, one 16-bit multiply.
            ASSERT_EQ(Mul8(a, b), ((a * b + 128) * 257) >> 16) << a << " * " << b;
        }
    }
    EXPECT_EQ(Mul8(200, 255), 200u);
    EXPECT_EQ(Mul8(200, 0), 0u);
}

TEST(RasterColorRules, WidenReplicatesBitsAndNarrowRoundsBack) {
    EXPECT_EQ(Widen5(0), 0u);
    EXPECT_EQ(Widen5(31), 255u);
    EXPECT_EQ(Widen5(16), 132u); // 10000 -> 10000100
    EXPECT_EQ(Widen6(63), 255u);
    EXPECT_EQ(Widen6(32), 130u); // 100000 -> 10000010
    EXPECT_EQ(Widen4(15), 255u);
    EXPECT_EQ(Widen4(8), 0x88u);
    for (uint32_t c = 0; c < 32; ++c)
        EXPECT_EQ(Narrow5(Widen5(c)), c);
    for (uint32_t c = 0; c < 64; ++c)
        EXPECT_EQ(Narrow6(Widen6(c)), c);
    for (uint32_t c = 0; c < 256; ++c) {
        EXPECT_EQ(Narrow5(c), uint32_t(std::lround(c * 31 / 255.0))) << c;
        EXPECT_EQ(Narrow6(c), uint32_t(std::lround(c * 63 / 255.0))) << c;
    }
    for (uint32_t p = 0; p < 65536; ++p)
        ASSERT_EQ(ToR5G6B5(FromR5G6B5(p)), p);
    EXPECT_EQ(FromA4R4G4B4(0x8F40), 0x88FF4400u);
    EXPECT_EQ(FromX1R5G5B5(0x7C00), 0xFFFF0000u);
    EXPECT_EQ(FromX1R5G5B5(0x801F) & 0xFF0000FFu, 0xFF0000FFu); // the X bit is not alpha
}

// --- Rasterisation, run on both rasterisers ---------------------------------------------------

class RasterRules : public ::testing::TestWithParam<Rasteriser> {
  protected:
    Rasteriser r() const { return GetParam(); }
};

// Coverage counting: blending ONE/ONE of 1 onto black adds 1 to the blue channel per cover.
RasterState Counting(const Surface& target) {
    RasterState s = FullClip(target);
    s.blend = true;
    s.source = Blend::One;
    s.destination = Blend::One;
    return s;
}
constexpr uint32_t kOne = 0xFF010101;

int CoverCount(Surface& s, int x, int y) {
    return int(s.Raw(x, y) & 0xFF);
}

// Each pixel of [left, right) × [top, bottom) covered exactly once, none outside.
void ExpectCoveredOnce(Surface& s, int left, int top, int right, int bottom, const char* what) {
    int wrong = 0;
    for (int y = 0; y < s.buffer.height; ++y) {
        for (int x = 0; x < s.buffer.width; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            if (CoverCount(s, x, y) != (inside ? 1 : 0) && wrong++ < 5)
                ADD_FAILURE() << what << ": pixel " << x << "," << y << " covered " << CoverCount(s, x, y);
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST_P(RasterRules, QuadsCoverTheirPixelsOnceWhateverTheSplitAndWinding) {
    struct Case {
        float x0, y0, x1, y1;
        int left, top, right, bottom; // expected pixels, right and bottom exclusive
    } cases[] = {
        {99.5f, 20.5f, 131.5f, 52.5f, 100, 21, 132, 53}, // the half-pixel-shifted sprite
        {100, 20, 132, 52, 100, 20, 132, 52},            // centres on every edge
        {3.25f, 4.75f, 9.75f, 6.25f, 4, 5, 10, 7},
        {0.4f, 0.6f, 1.4f, 1.4f, 1, 1, 2, 2},
        {5, 5, 5.5f, 9, 5, 5, 6, 9}, // one column
    };
    for (const Case& c : cases) {
        const ScreenVertex tl{c.x0, c.y0, kOne, 0, 0}, tr{c.x1, c.y0, kOne, 0, 0};
        const ScreenVertex bl{c.x0, c.y1, kOne, 0, 0}, br{c.x1, c.y1, kOne, 0, 0};
        const std::vector<std::vector<ScreenVertex>> splits = {
            {tl, tr, bl, tr, br, bl}, // diagonal tr-bl, clockwise on screen
            {tl, bl, tr, tr, bl, br}, // same, counter-clockwise
            {tl, tr, br, tl, br, bl}, // diagonal tl-br
            {br, tl, bl, tr, tl, br}, // same, mixed windings
        };
        for (size_t i = 0; i < splits.size(); ++i) {
            Surface target(160, 64, PixelFormat::X8R8G8B8);
            target.FillRaw(0);
            Render(r(), target, Counting(target), Topology::TriangleList, splits[i]);
            ExpectCoveredOnce(target, c.left, c.top, c.right, c.bottom,
                              ("quad " + std::to_string(c.x0) + " split " + std::to_string(i)).c_str());
        }
    }
}

TEST_P(RasterRules, SharedEdgeGoesToTheTriangleItIsTheLeftEdgeOf) {
    // Direct3D's own example: the first triangle gets 15 pixels, the second 10.
    Surface target(8, 8, PixelFormat::X8R8G8B8);
    target.FillRaw(0);
    Render(r(), target, Counting(target), Topology::TriangleList,
           {{0, 0, kOne, 0, 0}, {5, 0, kOne, 0, 0}, {5, 5, kOne, 0, 0}});
    int first = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            first += CoverCount(target, x, y);
    EXPECT_EQ(first, 15);
    EXPECT_EQ(CoverCount(target, 0, 0), 1);
    EXPECT_EQ(CoverCount(target, 4, 4), 1);
    Render(r(), target, Counting(target), Topology::TriangleList,
           {{0, 5, kOne, 0, 0}, {0, 0, kOne, 0, 0}, {5, 5, kOne, 0, 0}});
    ExpectCoveredOnce(target, 0, 0, 5, 5, "both triangles");
}

// A jittered mesh: every interior edge is shared at some slope; lists and strips.
TEST_P(RasterRules, MeshesCoverEveryPixelOnce) {
    const float x0 = 10.3125f, x1 = 70.8125f, y0 = 5.5f, y1 = 50.0f; // exact in 1/16 pixel
    const int n = 9;
    for (int seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> jitter(-0.2f, 0.2f); // cells stay convex
        std::vector<ScreenVertex> grid;
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                float x = x0 + (x1 - x0) * i / n, y = y0 + (y1 - y0) * j / n;
                if (i > 0 && i < n) x += jitter(rng) * (x1 - x0) / n;
                if (j > 0 && j < n) y += jitter(rng) * (y1 - y0) / n;
                if (i == 0) x = x0;
                if (i == n) x = x1;
                if (j == 0) y = y0;
                if (j == n) y = y1;
                grid.push_back({x, y, kOne, 0, 0});
            }
        }
        auto at = [&](int i, int j) { return grid[j * (n + 1) + i]; };
        std::vector<ScreenVertex> list;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                if (rng() % 2)
                    list.insert(list.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j),
                                             at(i + 1, j + 1), at(i, j + 1)});
                else
                    list.insert(list.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1), at(i, j), at(i + 1, j),
                                             at(i + 1, j + 1)});
            }
        }
        Surface target(80, 56, PixelFormat::X8R8G8B8);
        target.FillRaw(0);
        Render(r(), target, Counting(target), Topology::TriangleList, list);
        ExpectCoveredOnce(target, 11, 6, 71, 50, "list");

        target.FillRaw(0);
        for (int j = 0; j < n; ++j) { // one strip per row of cells: its windings alternate
            std::vector<ScreenVertex> strip;
            for (int i = 0; i <= n; ++i)
                strip.insert(strip.end(), {at(i, j), at(i, j + 1)});
            Render(r(), target, Counting(target), Topology::TriangleStrip, strip);
        }
        ExpectCoveredOnce(target, 11, 6, 71, 50, "strips");
    }
}

// A texture whose every texel differs: blue = x, green = y, alpha opaque.
Surface Numbered(int width, int height) {
    Surface t(width, height, PixelFormat::A8R8G8B8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t.SetRaw(x, y, Argb(255, 0, y, x));
    return t;
}

TEST_P(RasterRules, PointSamplingPicksTheTexelHoldingTheCoordinate) {
    Surface texture = Numbered(32, 32);
    Surface target(160, 64, PixelFormat::X8R8G8B8);
    RasterState s = FullClip(target);
    s.texture = &texture.buffer;
    s.addressU = s.addressV = Address::Clamp;

    std::vector<ScreenVertex> quad;
    AddQuad(quad, 99.5f, 20.5f, 131.5f, 52.5f, 0xFFFFFFFF); // one texel per pixel, centres met
    Render(r(), target, s, Topology::TriangleList, quad);
    for (int y = 21; y <= 52; ++y)
        for (int x = 100; x <= 131; ++x)
            ASSERT_EQ(target.Argb(x, y), Argb(255, 0, y - 21, x - 100)) << x << "," << y;

    struct Case {
        float x0, x1, u0, u1;
        std::vector<int> texels; // expected texel column at pixels 0, 1, ...
    } cases[] = {
        {0, 8, 0, 0.25f, {0, 1, 2, 3, 4, 5, 6, 7}},           // 1:1 on pixel centres: floor(u·w)
        {0, 16, 0, 0.25f, {0, 0, 1, 1, 2, 2, 3, 3}},          // magnified twice
        {0, 4, 0, 0.25f, {0, 2, 4, 6}},                       // minified twice
        {-0.5f, 3.5f, 0, 0.25f, {1, 3, 5, 7}},                // minified, half a pixel left
        {0, 8, 0.25f, 0, {8, 7, 6, 5, 4, 3, 2, 1}},           // flipped: u·w from 8 down
        {0, 6, 0.5f / 32, 6.5f / 32, {0, 1, 2, 3, 4, 5}},     // sampling at texel centres
        {0, 6, 0.999f / 32, 6.999f / 32, {0, 1, 2, 3, 4, 5}}, // just below the next texel
    };
    for (const Case& c : cases) {
        target.FillRaw(0);
        std::vector<ScreenVertex> v;
        AddQuad(v, c.x0, 0, c.x1, 1, 0xFFFFFFFF, c.u0, 0, c.u1, 1.0f / 32);
        Render(r(), target, s, Topology::TriangleList, v);
        for (size_t i = 0; i < c.texels.size(); ++i)
            EXPECT_EQ(BlueOf(target.Argb(int(i), 0)), uint32_t(c.texels[i]))
                << "quad " << c.x0 << ".." << c.x1 << " pixel " << i;
    }
}

// A two-texel texture, black then white, stretched over 8 pixels.
TEST_P(RasterRules, LinearFilteringBlendsAroundTexelCentresClampedOrWrapped) {
    Surface texture(2, 1, PixelFormat::A8R8G8B8);
    texture.SetRaw(0, 0, 0xFF000000);
    texture.SetRaw(1, 0, 0xFFFFFFFF);
    Surface target(8, 1, PixelFormat::X8R8G8B8);
    RasterState s = FullClip(target);
    s.texture = &texture.buffer;
    s.magFilter = Filter::Linear;
    struct Case {
        Address address;
        uint32_t expected[8];
    } cases[] = {
        // u·w - 0.5 = -0.5, -0.25, 0, 0.25, 0.5, 0.75, 1, 1.25
        {Address::Clamp, {0, 0, 0, 64, 128, 191, 255, 255}},
        {Address::Wrap, {128, 64, 0, 64, 128, 191, 255, 191}},
    };
    for (const Case& c : cases) {
        s.addressU = s.addressV = c.address;
        std::vector<ScreenVertex> v;
        AddQuad(v, 0, 0, 8, 1, 0xFFFFFFFF);
        Render(r(), target, s, Topology::TriangleList, v);
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(BlueOf(target.Argb(x, 0)), c.expected[x]) << "pixel " << x;
    }
}

TEST_P(RasterRules, WrapRepeatsAndClampExtendsTheEdgeTexels) {
    Surface texture(2, 2, PixelFormat::A8R8G8B8);
    texture.SetRaw(0, 0, 0xFF0000AA);
    texture.SetRaw(1, 0, 0xFF0000BB);
    texture.SetRaw(0, 1, 0xFF00CC00);
    texture.SetRaw(1, 1, 0xFF00DD00);
    Surface target(8, 8, PixelFormat::X8R8G8B8);
    RasterState s = FullClip(target);
    s.texture = &texture.buffer;
    std::vector<ScreenVertex> v;
    AddQuad(v, 0, 0, 8, 8, 0xFFFFFFFF, -1, -1, 3, 3); // texel (x - 2, y - 2) at pixel (x, y)
    for (Address mode : {Address::Wrap, Address::Clamp}) {
        s.addressU = s.addressV = mode;
        Render(r(), target, s, Topology::TriangleList, v);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                int tx = x - 2, ty = y - 2;
                if (mode == Address::Wrap)
                    tx &= 1, ty &= 1;
                else
                    tx = std::min(std::max(tx, 0), 1), ty = std::min(std::max(ty, 0), 1);
                ASSERT_EQ(target.Argb(x, y), texture.Argb(tx, ty))
                    << (mode == Address::Wrap ? "wrap " : "clamp ") << x << "," << y;
            }
        }
    }
    // Mixed: wrap across, clamp down; a width that is not a power of two.
    Surface wide(3, 1, PixelFormat::A8R8G8B8);
    wide.SetRaw(0, 0, 0xFF000001), wide.SetRaw(1, 0, 0xFF000002), wide.SetRaw(2, 0, 0xFF000003);
    s.texture = &wide.buffer;
    s.addressU = Address::Wrap;
    s.addressV = Address::Clamp;
    std::vector<ScreenVertex> w;
    AddQuad(w, 0, 0, 8, 1, 0xFFFFFFFF, -1, 5, 5.0f / 3 + 0.0001f, 6); // u·w from -3
    Render(r(), target, s, Topology::TriangleList, w);
    const uint32_t expected[8] = {1, 2, 3, 1, 2, 3, 1, 2};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(BlueOf(target.Argb(x, 0)), expected[x]) << x;
}

TEST_P(RasterRules, MinificationAndMagnificationUseTheirOwnFilters) {
    Surface texture(4, 1, PixelFormat::A8R8G8B8);
    for (int x = 0; x < 4; ++x)
        texture.SetRaw(x, 0, x < 2 ? 0xFF000000 : 0xFFFFFFFF);
    Surface target(8, 1, PixelFormat::X8R8G8B8);
    RasterState s = FullClip(target);
    s.texture = &texture.buffer;
    s.addressU = s.addressV = Address::Clamp;
    std::vector<ScreenVertex> minified;
    AddQuad(minified, 0, 0, 2, 1, 0xFFFFFFFF); // two texels a pixel; pixel 1 sits on u·w = 2
    s.minFilter = Filter::Linear;
    Render(r(), target, s, Topology::TriangleList, minified);
    EXPECT_EQ(BlueOf(target.Argb(1, 0)), 128u);
    s.minFilter = Filter::Point;
    s.magFilter = Filter::Linear;
    Render(r(), target, s, Topology::TriangleList, minified);
    EXPECT_EQ(BlueOf(target.Argb(1, 0)), 255u);
    std::vector<ScreenVertex> magnified;
    AddQuad(magnified, 0, 0, 8, 1, 0xFFFFFFFF); // two pixels a texel; pixel 4 at u·w = 2
    Render(r(), target, s, Topology::TriangleList, magnified);
    EXPECT_EQ(BlueOf(target.Argb(3, 0)), 0u);
    EXPECT_EQ(BlueOf(target.Argb(4, 0)), 128u);
    EXPECT_EQ(BlueOf(target.Argb(5, 0)), 255u);
}

TEST_P(RasterRules, TextureFormatsWidenAndModulateWithTheDiffuse) {
    Surface target(4, 1, PixelFormat::X8R8G8B8);
    struct Case {
        PixelFormat format;
        uint32_t texel, diffuse, expected; // expected as written to the target
    } cases[] = {
        {PixelFormat::A8R8G8B8, 0x80FF4020, 0x80808080, 0xFF802010},
        {PixelFormat::A8R8G8B8, 0x12345678, 0xFFFFFFFF, 0xFF345678},
        {PixelFormat::X8R8G8B8, 0x00345678, 0xFF808080, 0xFF1A2B3C},
        {PixelFormat::A4R4G4B4, 0xF84C, 0xFFFFFFFF, 0xFF8844CC},
        {PixelFormat::A4R4G4B4, 0xF84C, 0xFF808080, 0xFF442266},
        {PixelFormat::X1R5G5B5, 0x7C1F, 0xFFFFFFFF, 0xFFFF00FF},
        {PixelFormat::R5G6B5, 0x07E0, 0xFF80FF80, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        Surface texture(1, 1, c.format);
        texture.SetRaw(0, 0, c.texel);
        RasterState s = FullClip(target);
        s.texture = &texture.buffer;
        std::vector<ScreenVertex> v;
        AddQuad(v, 0, 0, 4, 1, c.diffuse);
        Render(r(), target, s, Topology::TriangleList, v);
        EXPECT_EQ(target.Raw(2, 0), c.expected) << std::hex << c.texel << " * " << c.diffuse;
    }
    // No texture: the diffuse colour passes.
    RasterState s = FullClip(target);
    std::vector<ScreenVertex> v;
    AddQuad(v, 0, 0, 4, 1, 0x10203040);
    Render(r(), target, s, Topology::TriangleList, v);
    EXPECT_EQ(target.Raw(1, 0), 0xFF203040u);
}

TEST_P(RasterRules, DiffuseInterpolatesAcrossTheTriangle) {
    Surface target(256, 4, PixelFormat::X8R8G8B8);
    RasterState s = FullClip(target);
    // Blue from 0 at x = 0 to 255 at x = 255; green from 0 at y = 0 to 200 at y = 4.
    const std::vector<ScreenVertex> quad = {
        {0, 0, 0xFF000000, 0, 0},   {255, 0, 0xFF0000FF, 0, 0}, {0, 4, 0xFF00C800, 0, 0},
        {255, 0, 0xFF0000FF, 0, 0}, {255, 4, 0xFF00C8FF, 0, 0}, {0, 4, 0xFF00C800, 0, 0},
    };
    Render(r(), target, s, Topology::TriangleList, quad);
    for (int x = 0; x < 255; ++x)
        ASSERT_EQ(BlueOf(target.Argb(x, 0)), uint32_t(x)) << x;
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(GreenOf(target.Argb(7, y)), uint32_t(50 * y)) << y;
    // Halfway between two colours rounds to nearest: 0 and 1 over 2 pixels gives 0, then 1 (0.5 up).
    const std::vector<ScreenVertex> narrow = {
        {0, 0, 0xFF000000, 0, 0}, {2, 0, 0xFF000001, 0, 0}, {0, 1, 0xFF000000, 0, 0}};
    target.FillRaw(0x00FFFFFF);
    Render(r(), target, s, Topology::TriangleList, narrow);
    EXPECT_EQ(BlueOf(target.Argb(0, 0)), 0u);
    EXPECT_EQ(BlueOf(target.Argb(1, 0)), 1u);
}

uint32_t FactorFor(Blend b, uint32_t sourceAlpha) {
    switch (b) {
    case Blend::Zero:
        return 0;
    case Blend::One:
        return 255;
    case Blend::SrcAlpha:
        return sourceAlpha;
    case Blend::InvSrcAlpha:
        return 255 - sourceAlpha;
    case Blend::DestAlpha:
        return 255; // these targets have no alpha: they read as opaque
    case Blend::InvDestAlpha:
        return 0;
    }
    return 0;
}

TEST_P(RasterRules, EveryBlendFactorOnBothTargetFormats) {
    const Blend all[] = {Blend::Zero,        Blend::One,       Blend::SrcAlpha,
                         Blend::InvSrcAlpha, Blend::DestAlpha, Blend::InvDestAlpha};
    const uint32_t source = 0x60C08040;
    for (PixelFormat format : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
        Surface target(9, 2, format);
        // A destination colour both formats hold exactly.
        const uint32_t destination = FromR5G6B5(0x8A6F); // r 0x8C, g 0x4D, b 0x7B
        for (Blend sf : all) {
            for (Blend df : all) {
                target.FillRaw(format == PixelFormat::R5G6B5 ? 0x8A6F : destination);
                RasterState s = FullClip(target);
                s.blend = true;
                s.source = sf;
                s.destination = df;
                std::vector<ScreenVertex> v;
                AddQuad(v, 0, 0, 9, 2, source);
                Render(r(), target, s, Topology::TriangleList, v);
                uint32_t expected = 0xFF000000;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t c = Mul8((source >> shift) & 0xFF, FactorFor(sf, 0x60)) +
                                       Mul8((destination >> shift) & 0xFF, FactorFor(df, 0x60));
                    expected |= std::min(c, 255u) << shift;
                }
                const uint32_t raw = format == PixelFormat::R5G6B5 ? ToR5G6B5(expected) : expected;
                for (int x = 0; x < 9; ++x)
                    ASSERT_EQ(target.Raw(x, 1), raw)
                        << int(sf) << "/" << int(df) << " format " << int(format) << " x " << x;
            }
        }
    }
    // Anchors: source-over at half alpha; ONE/ONE saturates; blending off writes the source.
    Surface target(2, 1, PixelFormat::X8R8G8B8);
    RasterState s = FullClip(target);
    s.blend = true;
    s.source = Blend::SrcAlpha;
    s.destination = Blend::InvSrcAlpha;
    std::vector<ScreenVertex> v;
    AddQuad(v, 0, 0, 2, 1, 0x80FFFFFF);
    target.FillRaw(0);
    Render(r(), target, s, Topology::TriangleList, v);
    EXPECT_EQ(target.Raw(0, 0), 0xFF808080u);
    s.source = s.destination = Blend::One;
    target.FillRaw(0x00C0C0C0);
    Render(r(), target, s, Topology::TriangleList, v);
    EXPECT_EQ(target.Raw(0, 0), 0xFFFFFFFFu);
    s.blend = false;
    s.source = Blend::Zero;
    Render(r(), target, s, Topology::TriangleList, v);
    EXPECT_EQ(target.Raw(1, 0), 0xFFFFFFFFu);
}

TEST_P(RasterRules, PointsCoverTheNearestPixelHalvesRoundingDown) {
    struct Case {
        float x, y;
        int px, py; // -1: nothing drawn
    } cases[] = {
        // Positions snap to 1/16 pixel first: 2.53 is 2.5, 2.55 is 2.5625.
        {2, 3, 2, 3},         {2.49f, 3.56f, 2, 4}, {2.5f, 3.5f, 2, 3}, {2.55f, 2.45f, 3, 2},
        {2.53f, 2.47f, 2, 2}, {-0.4f, 0, 0, 0},     {-0.5f, 0, -1, -1}, {7.4f, 5.4f, 7, 5},
        {7.5f, 0, 7, 0},      {7.6f, 0, -1, -1},
    };
    for (const Case& c : cases) {
        Surface target(8, 6, PixelFormat::X8R8G8B8);
        target.FillRaw(0);
        Render(r(), target, Counting(target), Topology::PointList, {{c.x, c.y, kOne, 0, 0}});
        int total = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                total += CoverCount(target, x, y);
        EXPECT_EQ(total, c.px < 0 ? 0 : 1) << c.x << "," << c.y;
        if (c.px >= 0) {
            EXPECT_EQ(CoverCount(target, c.px, c.py), 1) << c.x << "," << c.y;
        }
    }
}

TEST_P(RasterRules, LinesStepTheMajorAxisAndLeaveTheirLastPixel) {
    struct Case {
        float x0, y0, x1, y1;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {1, 1, 5, 1, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {5, 1, 1, 1, {{5, 1}, {4, 1}, {3, 1}, {2, 1}}},
        {1, 1, 1, 4, {{1, 1}, {1, 2}, {1, 3}}},
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}}, // y = x/3: 1.5 rounds down
        {0.6f, 0.2f, 3.4f, 0.2f, {{1, 0}, {2, 0}}},
        {2, 2, 2.3f, 2.1f, {}}, // within one pixel
    };
    for (const Case& c : cases) {
        Surface target(8, 6, PixelFormat::X8R8G8B8);
        target.FillRaw(0);
        Render(r(), target, Counting(target), Topology::LineList,
               {{c.x0, c.y0, kOne, 0, 0}, {c.x1, c.y1, kOne, 0, 0}});
        Surface expected(8, 6, PixelFormat::X8R8G8B8);
        expected.FillRaw(0);
        for (auto [x, y] : c.pixels)
            expected.SetRaw(x, y, 0x00010101);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(CoverCount(target, x, y), CoverCount(expected, x, y))
                    << "line " << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " at " << x << ","
                    << y;
    }
    // Lines joined end to end draw the joint once; colour runs from the first vertex to the last.
    Surface target(16, 4, PixelFormat::X8R8G8B8);
    target.FillRaw(0);
    Render(r(), target, Counting(target), Topology::LineList,
           {{1, 1, kOne, 0, 0}, {6, 1, kOne, 0, 0}, {6, 1, kOne, 0, 0}, {11, 1, kOne, 0, 0}});
    for (int x = 1; x < 11; ++x)
        EXPECT_EQ(CoverCount(target, x, 1), 1) << x;
    RasterState s = FullClip(target);
    Render(r(), target, s, Topology::LineList, {{0, 2, 0xFF000000, 0, 0}, {10, 2, 0xFF0000FA, 0, 0}});
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(BlueOf(target.Argb(x, 2)), uint32_t(25 * x)) << x;
}

TEST_P(RasterRules, NothingIsWrittenOutsideTheViewportOrTheTarget) {
    std::vector<std::vector<ScreenVertex>> draws;
    std::vector<ScreenVertex> quad, rotated, points, lines;
    AddQuad(quad, -50, -50, 100, 100, 0xFF102030); // rectangle, beyond the target on every side
    rotated = {{-40, 10, 0xFF102030, 0, 0}, {30, -40, 0xFF102030, 0, 0}, {90, 40, 0xFF102030, 0, 0},
               {-40, 10, 0xFF102030, 0, 0}, {90, 40, 0xFF102030, 0, 0},  {20, 90, 0xFF102030, 0, 0}};
    for (int y = -2; y < 30; ++y)
        for (int x = -2; x < 40; ++x)
            points.push_back({float(x), float(y), 0xFF102030, 0, 0});
    for (int y = -2; y < 30; ++y)
        lines.insert(lines.end(), {{-5, float(y), 0xFF102030, 0, 0}, {50, y + 3.0f, 0xFF102030, 0, 0}});
    const std::pair<Topology, std::vector<ScreenVertex>*> cases[] = {{Topology::TriangleList, &quad},
                                                                     {Topology::TriangleList, &rotated},
                                                                     {Topology::PointList, &points},
                                                                     {Topology::LineList, &lines}};
    Surface texture = Numbered(8, 8);
    for (PixelFormat format : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
        for (const auto& [topology, vertices] : cases) {
            for (bool textured : {false, true}) {
                Surface target(37, 27, format);
                Surface before = target;
                RasterState s;
                s.texture = textured ? &texture.buffer : nullptr;
                s.clipLeft = 5, s.clipTop = 3, s.clipRight = 21, s.clipBottom = 14;
                Render(r(), target, s, topology, *vertices);
                int inside = 0;
                for (int y = 0; y < 27; ++y) {
                    for (int x = 0; x < 37; ++x) {
                        const bool in = x >= 5 && x < 21 && y >= 3 && y < 14;
                        if (in)
                            inside += target.Raw(x, y) != before.Raw(x, y);
                        else
                            ASSERT_EQ(target.Raw(x, y), before.Raw(x, y))
                                << x << "," << y << " topology " << int(topology);
                    }
                }
                EXPECT_GT(inside, 0) << "topology " << int(topology);
                // Row padding and the byte past the last row are untouched.
                for (int y = 0; y < 27; ++y)
                    for (int b = 37 * BytesPerPixel(format); b < target.buffer.pitch; ++b)
                        ASSERT_EQ(target.memory[size_t(y) * target.buffer.pitch + b], 0x5A);
                ASSERT_EQ(target.memory.back(), 0x5A);

                // A viewport larger than the target is cut to the target.
                s.clipLeft = -100, s.clipTop = -100, s.clipRight = 1000, s.clipBottom = 1000;
                Surface full(37, 27, format);
                Render(r(), full, s, topology, *vertices);
                for (int y = 0; y < 27; ++y)
                    for (int b = 37 * BytesPerPixel(format); b < full.buffer.pitch; ++b)
                        ASSERT_EQ(full.memory[size_t(y) * full.buffer.pitch + b], 0x5A);
                ASSERT_EQ(full.memory.back(), 0x5A);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothRasterisers, RasterRules,
                         ::testing::Values(Rasteriser::Fast, Rasteriser::Reference),
                         [](const ::testing::TestParamInfo<Rasteriser>& info) {
                             return std::string(Name(info.param));
                         });

} // namespace
