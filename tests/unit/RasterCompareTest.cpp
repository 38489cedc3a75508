// Draw's fast paths against DrawReference: random triangles, rectangles, strips, points and lines
// under random states give the same bytes, and the engine's sprite case takes the rectangle loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/d3d7/Performance.h"
#include "tests/unit/RasterSurface.h"

namespace {

using namespace rastertest;

struct Random {
    std::mt19937 rng;
    explicit Random(uint32_t seed) : rng(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); } // inclusive
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    uint32_t Word() { return uint32_t(rng()); }
    // Coordinates often on whole and half pixels, where the fill rule decides.
    float Coordinate(float lo, float hi) {
        switch (Int(0, 3)) {
        case 0:
            return float(Int(int(lo), int(hi)));
        case 1:
            return float(Int(int(lo), int(hi))) + 0.5f;
        default:
            return Real(lo, hi);
        }
    }
    template <class T> T Pick(std::initializer_list<T> values) {
        return values.begin()[Int(0, int(values.size()) - 1)];
    }
};

Surface RandomTexture(Random& rnd) {
    const PixelFormat format = rnd.Pick({PixelFormat::A8R8G8B8, PixelFormat::A4R4G4B4, PixelFormat::X1R5G5B5,
                                         PixelFormat::R5G6B5, PixelFormat::X8R8G8B8});
    const int width = rnd.Pick({1, 2, 3, 8, 13, 32, 64}), height = rnd.Pick({1, 4, 7, 16, 32});
    Surface t(width, height, format, rnd.Int(0, 3) * 2);
    for (uint8_t& b : t.memory)
        b = uint8_t(rnd.Word());
    return t;
}

uint32_t RandomDiffuse(Random& rnd, int style, uint32_t callColour = 0) {
    switch (style) {
    case 3:
        return callColour;
    case 0:
        return 0xFFFFFFFF;
    case 1:
        return (rnd.Word() << 24) | 0xFFFFFF; // white with an alpha: the sprite case
    default:
        return rnd.Word();
    }
}

// A rectangle as two triangles, in any split, order and winding, with an axis-aligned mapping.
std::vector<ScreenVertex> RandomRectangle(Random& rnd, int width, int height, uint32_t diffuse,
                                          const Surface* texture) {
    float x0 = rnd.Coordinate(-8, float(width)), y0 = rnd.Coordinate(-8, float(height));
    float x1 = x0 + rnd.Coordinate(0.25f, 40), y1 = y0 + rnd.Coordinate(0.25f, 40);
    float u0 = rnd.Real(-1.5f, 1.5f), v0 = rnd.Real(-1.5f, 1.5f);
    float u1 = u0 + rnd.Real(-2, 2), v1 = v0 + rnd.Real(-2, 2);
    if (texture && rnd.Chance(50)) { // one texel per pixel, as sprites are drawn
        const int tw = texture->buffer.width, th = texture->buffer.height;
        x0 = float(rnd.Int(-4, width)) + rnd.Pick({0.0f, 0.5f}),
        y0 = float(rnd.Int(-4, height)) + rnd.Pick({0.0f, 0.5f});
        x1 = x0 + float(tw), y1 = y0 + float(th);
        u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (rnd.Chance(20)) std::swap(u0, u1);
    }
    if (rnd.Chance(30)) std::swap(x0, x1);
    if (rnd.Chance(30)) std::swap(y0, y1);
    const ScreenVertex c[4] = {{x0, y0, diffuse, u0, v0},
                               {x1, y0, diffuse, u1, v0},
                               {x1, y1, diffuse, u1, v1},
                               {x0, y1, diffuse, u0, v1}};
    // Corners 0..3 around the rectangle; a triangle misses one corner, its partner the opposite one.
    const int miss = rnd.Int(0, 3);
    std::vector<ScreenVertex> first, second;
    for (int i = 1; i <= 3; ++i)
        first.push_back(c[(miss + i) % 4]);
    for (int i = 1; i <= 3; ++i)
        second.push_back(c[(miss + 2 + i) % 4]);
    std::shuffle(first.begin(), first.end(), rnd.rng);
    std::shuffle(second.begin(), second.end(), rnd.rng);
    if (rnd.Chance(50)) std::swap(first, second);
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct Totals {
    int draws = 0, primitives = 0;
    DrawStats stats;
};

void CompareOne(uint32_t seed, Totals& totals) {
    Random rnd(seed);
    const PixelFormat format = rnd.Pick({PixelFormat::R5G6B5, PixelFormat::X8R8G8B8});
    const int width = rnd.Int(1, 90), height = rnd.Int(1, 70);
    Surface fast(width, height, format, rnd.Int(0, 4) * 4);
    for (uint8_t& b : fast.memory)
        b = uint8_t(rnd.Word());
    Surface reference(fast);

    const bool textured = rnd.Chance(80);
    Surface texture = RandomTexture(rnd);
    RasterState s;
    s.texture = textured ? &texture.buffer : nullptr;
    s.magFilter = rnd.Pick({Filter::Point, Filter::Linear});
    s.minFilter = rnd.Pick({Filter::Point, Filter::Linear});
    s.addressU = rnd.Pick({Address::Wrap, Address::Clamp});
    s.addressV = rnd.Pick({Address::Wrap, Address::Clamp});
    s.blend = rnd.Chance(75);
    const auto blend = [&] {
        return rnd.Pick({Blend::Zero, Blend::One, Blend::SrcAlpha, Blend::InvSrcAlpha, Blend::DestAlpha,
                         Blend::InvDestAlpha});
    };
    s.source = blend();
    s.destination = blend();
    if (rnd.Chance(30)) s.source = Blend::SrcAlpha, s.destination = Blend::InvSrcAlpha;
    if (rnd.Chance(70)) {
        s.clipRight = width, s.clipBottom = height;
    } else {
        s.clipLeft = rnd.Int(-5, width), s.clipTop = rnd.Int(-5, height);
        s.clipRight = rnd.Int(s.clipLeft, width + 5), s.clipBottom = rnd.Int(s.clipTop, height + 5);
    }

    // The call's diffuse colours: white, white with alphas, any, or one colour throughout (the
    // case whose texels are prepared once per call).
    const int style = rnd.Int(0, 3);
    const uint32_t callColour = rnd.Chance(50) ? (rnd.Word() << 24) | 0xFFFFFF : rnd.Word();
    const Topology topology = rnd.Pick({Topology::TriangleList, Topology::TriangleList,
                                        Topology::TriangleStrip, Topology::PointList, Topology::LineList});
    std::vector<ScreenVertex> v;
    auto vertex = [&](bool gouraudOk) {
        return ScreenVertex{
            rnd.Coordinate(-20, float(width + 20)), rnd.Coordinate(-20, float(height + 20)),
            RandomDiffuse(rnd, gouraudOk || style == 3 ? style : std::min(style, 1), callColour),
            rnd.Real(-2, 3), rnd.Real(-2, 3)};
    };
    const int primitives = rnd.Int(1, 12);
    for (int p = 0; p < primitives; ++p) {
        if (topology == Topology::TriangleList) {
            const int kind = rnd.Int(0, 3);
            if (kind <= 1) {
                const auto r = RandomRectangle(rnd, width, height, RandomDiffuse(rnd, style, callColour),
                                               textured ? &texture : nullptr);
                v.insert(v.end(), r.begin(), r.end());
                if (kind == 1) { // nearly a rectangle: nudge one vertex, so the general loop draws it
                    ScreenVertex& n = v[v.size() - 1 - rnd.Int(0, 5)];
                    (rnd.Chance(50) ? n.x : n.u) += rnd.Pick({1.0f / 16, 0.01f, 1.0f});
                }
            } else {
                for (int i = 0; i < 3; ++i)
                    v.push_back(vertex(true));
                if (kind == 3) { // small triangles, slivers
                    for (int i = 1; i <= 2; ++i)
                        v[v.size() - i].x = v[v.size() - 3].x + rnd.Real(-3, 3);
                }
            }
        } else if (topology == Topology::TriangleStrip) {
            if (p == 0 && rnd.Chance(50)) { // a rectangle as a four-vertex strip
                const auto r = RandomRectangle(rnd, width, height, RandomDiffuse(rnd, style, callColour),
                                               textured ? &texture : nullptr);
                // r's first triangle is three corners in some order; rebuild a strip from the corners.
                float xs[2] = {r[0].x, r[0].x}, ys[2] = {r[0].y, r[0].y};
                for (const ScreenVertex& c : r)
                    xs[0] = std::min(xs[0], c.x), xs[1] = std::max(xs[1], c.x), ys[0] = std::min(ys[0], c.y),
                    ys[1] = std::max(ys[1], c.y);
                auto corner = [&](int i, int j) {
                    for (const ScreenVertex& c : r)
                        if (c.x == xs[i] && c.y == ys[j]) return c;
                    return r[0];
                };
                v.insert(v.end(), {corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1)});
            } else {
                v.push_back(vertex(true));
            }
        } else {
            v.push_back(vertex(true));
            v.push_back(vertex(true));
        }
    }
    if (topology == Topology::TriangleStrip)
        while (v.size() < 3)
            v.push_back(vertex(true));

    Render(Rasteriser::Fast, fast, s, topology, v, &totals.stats);
    Render(Rasteriser::Reference, reference, s, topology, v);
    ++totals.draws;
    totals.primitives += primitives;
    if (fast.memory != reference.memory) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (fast.Raw(x, y) != reference.Raw(x, y)) {
                    FAIL() << "seed " << seed << ": pixel " << x << "," << y << " fast " << std::hex
                           << fast.Raw(x, y) << " reference " << reference.Raw(x, y);
                }
        FAIL() << "seed " << seed << ": bytes outside the pixels differ";
    }
}

// Every combination of thread count and instruction set draws the reference's pixels, and so do
// bands sized to a cache so small that each holds a few rows.
struct Setting {
    int threads;
    InstructionSet set;
    long cacheBytes = 0;
};

class RasterCompare : public ::testing::TestWithParam<Setting> {
  protected:
    void SetUp() override {
        if (!SetInstructionSet(GetParam().set)) GTEST_SKIP() << "this processor lacks the instruction set";
        SetWorkerThreads(GetParam().threads);
        SetCacheBytes(GetParam().cacheBytes);
    }
    void TearDown() override {
        SetInstructionSet(InstructionSet::Auto);
        SetWorkerThreads(0);
        SetCacheBytes(0);
    }
};

INSTANTIATE_TEST_SUITE_P(
    Settings, RasterCompare,
    ::testing::Values(Setting{1, InstructionSet::Sse2}, Setting{1, InstructionSet::Avx2},
                      Setting{1, InstructionSet::Avx512}, Setting{2, InstructionSet::Sse2},
                      Setting{2, InstructionSet::Avx2}, Setting{2, InstructionSet::Avx512},
                      Setting{3, InstructionSet::Avx2}, Setting{3, InstructionSet::Avx512},
                      Setting{1, InstructionSet::Avx2, 2048}, Setting{2, InstructionSet::Avx2, 2048},
                      Setting{2, InstructionSet::Avx512, 2048}),
    [](const ::testing::TestParamInfo<Setting>& info) {
        const InstructionSet set = info.param.set;
        return std::to_string(info.param.threads) + "Threads" +
               (set == InstructionSet::Avx512 ? "Avx512" : (set == InstructionSet::Avx2 ? "Avx2" : "Sse2")) +
               (info.param.cacheBytes ? "SmallCache" : "");
    });

TEST_P(RasterCompare, FastPathsGiveTheReferencePixels) {
    Totals totals;
    const int draws = 10000;
    for (uint32_t seed = 1; seed <= uint32_t(draws); ++seed) {
        CompareOne(seed, totals);
        if (HasFatalFailure()) return;
    }
    // Every path had plenty to do.
    EXPECT_GT(totals.stats.rectangles, 4000);
    EXPECT_GT(totals.stats.directRectangles, 100);
    EXPECT_GT(totals.stats.preparedRectangles, 100);
    EXPECT_GT(totals.stats.triangles, 20000);
    EXPECT_GT(totals.stats.fragments, 100000);
    std::printf("[          ] %d draws, %d primitives: %d rectangles (%d read in place, %d prepared), %d "
                "triangles, %d point and line pixels\n",
                totals.draws, totals.primitives, totals.stats.rectangles, totals.stats.directRectangles,
                totals.stats.preparedRectangles, totals.stats.triangles, totals.stats.fragments);
}

// The whole target, the texture point-sampled and blended source over, as sprites are drawn.
RasterState SourceOver(Surface& target, Surface& texture) {
    RasterState s = FullClip(target);
    s.texture = &texture.buffer;
    s.blend = true;
    s.source = Blend::SrcAlpha;
    s.destination = Blend::InvSrcAlpha;
    return s;
}

// Alpha 0 outside a disc of radius 12 around the middle of a 32 × 32 texture.
void ClearOutsideDisc(Surface& texture) {
    const bool wide = texture.buffer.format == PixelFormat::A8R8G8B8;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) <= 144) continue;
            uint8_t* texel = texture.buffer.bits + y * texture.buffer.pitch + x * (wide ? 4 : 2);
            if (wide)
                texel[3] = 0;
            else
                texel[1] &= 0x0F;
        }
}

// Rows whose shown texels are a narrow run anywhere in the sprite's width (from one texel to
// sixteen, straddling the middle or not), drawn on targets whose unused bytes are 0, so that a
// pixel left out of the blend, or drawn without its unused byte set, shows.
TEST_P(RasterCompare, NarrowShapesMatchTheReferenceAtEveryOffset) {
    Surface texture(32, 32, PixelFormat::A8R8G8B8);
    for (int y = 0; y < 32; ++y) {
        const int width = 1 + y % 17, first = (y * 7) % (33 - width);
        for (int x = 0; x < 32; ++x) {
            const uint32_t texel =
                x >= first && x < first + width ? 0x80000000u | uint32_t(y * 8 + x) * 0x10203u : 0x00FFFFFFu;
            std::memcpy(texture.buffer.bits + y * texture.buffer.pitch + 4 * x, &texel, 4);
        }
    }
    for (PixelFormat format : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
        Surface fast(100, 40, format);
        std::fill(fast.memory.begin(), fast.memory.end(), uint8_t(0));
        Surface reference(fast);
        RasterState s = SourceOver(fast, texture);
        std::vector<ScreenVertex> v;
        AddQuad(v, 0, 0, 32, 32, 0xC0FFFFFFu);
        AddQuad(v, 40, 3, 72, 35, 0x60FFFFFFu);
        AddQuad(v, 90, 8, 122, 40, 0xFFFFFFFFu); // clipped on the right
        DrawStats stats;
        Render(Rasteriser::Fast, fast, s, Topology::TriangleList, v, &stats);
        Render(Rasteriser::Reference, reference, s, Topology::TriangleList, v);
        EXPECT_EQ(stats.directRectangles, 3);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(fast.Raw(x, y), reference.Raw(x, y))
                    << "pixel " << x << "," << y << " format " << int(format);
    }
}

// The engine's sprites: 32 × 32 quads from one vertex buffer, point sampling, clamp, alpha in the
// diffuse colour, source-over blending.
TEST_P(RasterCompare, SpritesTakeTheRectangleLoopAndMatchTheReference) {
    Random rnd(77);
    // Per-sprite alphas take the fused span loops; one alpha for the whole call (the engine's batch
    // at one opacity) takes the texels prepared once per call.
    // A shaped sprite is transparent around a disc, as the engine's are: whole groups of clear
    // texels, which the span loops skip.
    for (bool shaped : {false, true})
        for (bool oneAlpha : {false, true})
            for (PixelFormat textureFormat : {PixelFormat::A8R8G8B8, PixelFormat::A4R4G4B4}) {
                Surface texture(32, 32, textureFormat);
                for (uint8_t& b : texture.memory)
                    b = uint8_t(rnd.Word());
                if (shaped) ClearOutsideDisc(texture);
                for (PixelFormat format : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
                    Surface fast(200, 150, format);
                    for (uint8_t& b : fast.memory)
                        b = uint8_t(rnd.Word());
                    Surface reference(fast);
                    RasterState s = FullClip(fast);
                    s.texture = &texture.buffer;
                    s.addressU = s.addressV = Address::Clamp;
                    s.blend = true;
                    s.source = Blend::SrcAlpha;
                    s.destination = Blend::InvSrcAlpha;
                    std::vector<ScreenVertex> v;
                    for (int i = 0; i < 300; ++i) {
                        const float x = float(rnd.Int(-31, 198)) + rnd.Pick({0.0f, 0.5f}),
                                    y = float(rnd.Int(-31, 149)); // all on the target
                        AddQuad(v, x, y, x + 32, y + 32,
                                oneAlpha ? 0xAAFFFFFFu : (rnd.Word() << 24) | 0xFFFFFF);
                    }
                    DrawStats stats;
                    Render(Rasteriser::Fast, fast, s, Topology::TriangleList, v, &stats);
                    Render(Rasteriser::Reference, reference, s, Topology::TriangleList, v);
                    EXPECT_EQ(stats.rectangles, 300);
                    EXPECT_EQ(stats.directRectangles, 300);
                    EXPECT_EQ(stats.preparedRectangles, oneAlpha ? 300 : 0);
                    EXPECT_EQ(stats.triangles, 0);
                    EXPECT_TRUE(fast.memory == reference.memory)
                        << "texture " << int(textureFormat) << " target " << int(format) << " one alpha "
                        << oneAlpha << " shaped " << shaped;
                }
            }
    // What is not a rectangle goes to the general loop: a rotated quad, a quad whose mapping turns.
    Surface target(64, 64, PixelFormat::X8R8G8B8);
    Surface texture(4, 4, PixelFormat::A8R8G8B8);
    RasterState s = FullClip(target);
    s.texture = &texture.buffer;
    const std::vector<ScreenVertex> rotated = {{10, 2, 0xFFFFFFFF, 0, 0},  {20, 12, 0xFFFFFFFF, 1, 0},
                                               {0, 12, 0xFFFFFFFF, 0, 1},  {20, 12, 0xFFFFFFFF, 1, 0},
                                               {10, 22, 0xFFFFFFFF, 1, 1}, {0, 12, 0xFFFFFFFF, 0, 1}};
    const std::vector<ScreenVertex> turned = {{0, 0, 0xFFFFFFFF, 0, 0}, {8, 0, 0xFFFFFFFF, 0, 1},
                                              {0, 8, 0xFFFFFFFF, 1, 0}, {8, 0, 0xFFFFFFFF, 0, 1},
                                              {8, 8, 0xFFFFFFFF, 1, 1}, {0, 8, 0xFFFFFFFF, 1, 0}};
    std::vector<ScreenVertex> flipped;
    AddQuad(flipped, 0, 0, 8, 8, 0xFFFFFFFF, 1, 0, 0, 1);
    const std::vector<ScreenVertex> strip = {{0, 0, 0x80FFFFFF, 0, 0},
                                             {4, 0, 0x80FFFFFF, 1, 0},
                                             {0, 4, 0x80FFFFFF, 0, 1},
                                             {4, 4, 0x80FFFFFF, 1, 1}};
    struct Case {
        const std::vector<ScreenVertex>* vertices;
        Topology topology;
        int rectangles, direct, triangles;
    } cases[] = {
        {&rotated, Topology::TriangleList, 0, 0, 2},
        {&turned, Topology::TriangleList, 0, 0, 2},
        {&flipped, Topology::TriangleList, 1, 0, 0},
        {&strip, Topology::TriangleStrip, 1, 1, 0},
    };
    for (const Case& c : cases) {
        DrawStats stats;
        Render(Rasteriser::Fast, target, s, c.topology, *c.vertices, &stats);
        EXPECT_EQ(stats.rectangles, c.rectangles);
        EXPECT_EQ(stats.directRectangles, c.direct);
        EXPECT_EQ(stats.triangles, c.triangles);
    }
}

// Every R5G6B5 value, read from the target, blended with a texture under an alpha of each
// sprite's own and written back, gives what the reference gives: each channel widened exactly.
TEST_P(RasterCompare, EveryR5G6B5TargetValueMatchesTheReference) {
    Surface fast(256, 256, PixelFormat::R5G6B5);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            fast.SetRaw(x, y, uint32_t(y * 256 + x));
    Surface reference(fast);
    Surface texture(32, 32, PixelFormat::A8R8G8B8);
    Random rnd(565);
    for (uint8_t& b : texture.memory)
        b = uint8_t(rnd.Word());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            texture.At(x, y)[3] |= 1; // no texel fully clear
    const RasterState s = SourceOver(fast, texture);
    std::vector<ScreenVertex> v;
    for (int y = 0; y < 256; y += 32)
        for (int x = 0; x < 256; x += 32)
            AddQuad(v, float(x), float(y), float(x + 32), float(y + 32), uint32_t(64 + x / 2 + y / 8) << 24 | 0xFFFFFF);
    Render(Rasteriser::Fast, fast, s, Topology::TriangleList, v);
    Render(Rasteriser::Reference, reference, s, Topology::TriangleList, v);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(fast.Raw(x, y), reference.Raw(x, y)) << "target value " << y * 256 + x;
}

// A call long enough to be taken apart in pieces on several threads: sprites, triangles that
// are no rectangle, a pair split across no boundary, and two vertices left over at the end. The
// pieces draw what the whole list draws, and every primitive is counted once.
TEST_P(RasterCompare, LongListsTakenApartInPiecesMatchTheReference) {
    Random rnd(2024);
    Surface texture(32, 32, PixelFormat::A8R8G8B8);
    for (uint8_t& b : texture.memory)
        b = uint8_t(rnd.Word());
    ClearOutsideDisc(texture);
    for (PixelFormat format : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
        Surface fast(300, 200, format);
        for (uint8_t& b : fast.memory)
            b = uint8_t(rnd.Word());
        Surface reference(fast);
        const RasterState s = SourceOver(fast, texture);
        std::vector<ScreenVertex> v;
        int quads = 0, loose = 0;
        for (int i = 0; i < 2000; ++i) {
            const float x = float(rnd.Int(-40, 300)), y = float(rnd.Int(-40, 200));
            const uint32_t colour = (rnd.Word() << 24) | 0xFFFFFF;
            if (i % 50 == 49) { // two triangles that make no rectangle
                v.push_back({x, y, colour, 0, 0});
                v.push_back({x + 30, y + 5, colour, 1, 0});
                v.push_back({x + 3, y + 28, colour, 0, 1});
                v.push_back({x + 30, y + 5, colour, 1, 0});
                v.push_back({x + 33, y + 33, colour, 1, 1});
                v.push_back({x + 3, y + 28, colour, 0, 1});
                loose += 2;
            } else {
                AddQuad(v, x, y, x + 32, y + 32, colour);
                ++quads;
            }
        }
        v.push_back({0, 0, 0xFFFFFFFF, 0, 0});
        v.push_back({9, 0, 0xFFFFFFFF, 1, 0});
        DrawStats stats;
        Render(Rasteriser::Fast, fast, s, Topology::TriangleList, v, &stats);
        Render(Rasteriser::Reference, reference, s, Topology::TriangleList, v);
        EXPECT_EQ(stats.rectangles, quads);
        EXPECT_EQ(stats.triangles, loose);
        EXPECT_TRUE(fast.memory == reference.memory) << "target " << int(format);
    }
}

// Pairs of list triangles that look like a sprite's quad on the screen vertices but are not a
// rectangle once snapped, or not quite a quad: each takes the way its snapped vertices call for
// and gives the reference's pixels.
TEST_P(RasterCompare, NearQuadsTakeTheWayTheirSnappedVerticesCallFor) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<ScreenVertex> vertices;
        int rectangles, triangles;
    };
    std::vector<ScreenVertex> quad;
    AddQuad(quad, 4.5f, 3, 36.5f, 35, 0x80FFFFFF);
    std::vector<ScreenVertex> sliver; // two x values a 32nd of a pixel apart snap to one
    AddQuad(sliver, 10, 2, 10.02f, 30, 0x80FFFFFF);
    std::vector<ScreenVertex> turned = quad; // u no longer follows x
    turned[1].u = 0.5f;
    // Both triangles the same three corners: they miss the same corner and overlap.
    std::vector<ScreenVertex> overlapping(quad.begin(), quad.begin() + 3);
    overlapping.insert(overlapping.end(), quad.begin(), quad.begin() + 3);
    std::vector<ScreenVertex> notANumber = quad;
    notANumber[4].x = nan;
    // Every x the same but the first vertex's, which is NaN and so equals nothing, itself included.
    std::vector<ScreenVertex> notANumberFirst = quad;
    for (ScreenVertex& v : notANumberFirst) v.x = 36.5f, v.u = 1;
    notANumberFirst[0].x = nan;
    std::vector<ScreenVertex> twoColours = quad;
    twoColours[5].diffuse = 0x40FFFFFF;
    // The same quad with its first vertex at each corner in turn (clockwise: top-left, top-right,
    // bottom-right, bottom-left), so that the first vertex is not always on the low sides.
    const ScreenVertex corners[4] = {quad[0], quad[1], quad[4], quad[2]};
    std::vector<ScreenVertex> fromCorner[4];
    for (int first = 0; first < 4; ++first)
        for (int k : {0, 1, 3, 1, 2, 3})
            fromCorner[first].push_back(corners[(first + k) % 4]);
    const Case cases[] = {
        {"quad", quad, 1, 0},
        {"quad from its top-right corner", fromCorner[1], 1, 0},
        {"quad from its bottom-right corner", fromCorner[2], 1, 0},
        {"quad from its bottom-left corner", fromCorner[3], 1, 0},
        {"sliver", sliver, 0, 2},
        {"u not following x", turned, 0, 2},
        {"overlapping", overlapping, 0, 2},
        {"NaN", notANumber, 0, 2},
        {"NaN first, one x", notANumberFirst, 0, 2},
        {"two colours", twoColours, 0, 2},
    };
    Surface texture(32, 32, PixelFormat::A8R8G8B8);
    Random rnd(5);
    for (uint8_t& b : texture.memory)
        b = uint8_t(rnd.Word());
    for (const Case& c : cases) {
        Surface fast(48, 40, PixelFormat::X8R8G8B8);
        for (uint8_t& b : fast.memory)
            b = uint8_t(rnd.Word());
        Surface reference(fast);
        RasterState s = SourceOver(fast, texture);
        DrawStats stats;
        Render(Rasteriser::Fast, fast, s, Topology::TriangleList, c.vertices, &stats);
        Render(Rasteriser::Reference, reference, s, Topology::TriangleList, c.vertices);
        EXPECT_EQ(stats.rectangles, c.rectangles) << c.what;
        EXPECT_LE(stats.triangles, c.triangles) << c.what; // a triangle that covers nothing is dropped
        EXPECT_TRUE(fast.memory == reference.memory) << c.what;
    }
}

// Rectangles one texel per pixel whose rows run past the texture's top or bottom edge: clamped,
// the edge row repeats; wrapped, the rows start again from the other edge. The rectangle loop hands
// the span loop runs of rows at once, and each run must end where the texture's rows stop
// following each other.
TEST_P(RasterCompare, RectanglesReadingPastTheTextureRowsMatchTheReference) {
    Random rnd(91);
    Surface texture(32, 32, PixelFormat::A8R8G8B8);
    for (uint8_t& b : texture.memory)
        b = uint8_t(rnd.Word());
    for (Address address : {Address::Clamp, Address::Wrap})
        for (PixelFormat format : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
            Surface fast(160, 120, format);
            for (uint8_t& b : fast.memory)
                b = uint8_t(rnd.Word());
            Surface reference(fast);
            RasterState s = FullClip(fast);
            s.texture = &texture.buffer;
            s.addressU = Address::Clamp;
            s.addressV = address;
            s.blend = true;
            s.source = Blend::SrcAlpha;
            s.destination = Blend::InvSrcAlpha;
            std::vector<ScreenVertex> v;
            for (int i = 0; i < 200; ++i) {
                // From 40 texels above the texture to 40 below it, 1 to 100 rows high.
                const int first = rnd.Int(-40, 40), rows = rnd.Int(1, 100);
                const float x = float(rnd.Int(-8, 136)), y = float(rnd.Int(-std::min(rows - 1, 8), 110));
                AddQuad(v, x, y, x + 32, y + float(rows), (rnd.Word() << 24) | 0xFFFFFF, 0, float(first) / 32, 1,
                        float(first + rows) / 32);
            }
            DrawStats stats;
            Render(Rasteriser::Fast, fast, s, Topology::TriangleList, v, &stats);
            Render(Rasteriser::Reference, reference, s, Topology::TriangleList, v);
            EXPECT_EQ(stats.directRectangles, 200);
            EXPECT_TRUE(fast.memory == reference.memory)
                << (address == Address::Clamp ? "clamp" : "wrap") << ", target " << int(format);
        }
}

} // namespace
