// A random scene through the device, which records its draws and draws them after EndScene in bands
// on the worker threads (on its own thread when frames are queued): one thread with SSE2 and several
// with AVX2 or AVX-512 give the same bytes, and all give what the reference rasteriser gives drawing
// the same primitives one after another, even when the scene locks a texture and changes it between
// two draws.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/d3d7/Performance.h"
#include "platform/d3d7/PixelFormats.h"
#include "tests/unit/D3D7Helpers.h"
#include "tests/unit/RasterSurface.h"

using namespace d3d7test;

namespace {

// The target is 120 by 90 pixels and the texture 16 by 16 texels; sprites at texture size map one
// texel to one pixel.
constexpr int kWidth = 120, kHeight = 90, kTexture = 16;

// One DrawPrimitive call: its state, with source and destination as D3DBLEND values, and its
// triangle-list vertices.
struct DrawSpec {
    bool textured, linear, clamp, blend;
    DWORD source, destination;
    std::vector<D3DTLVERTEX> vertices;
    bool changeTexture; // before this draw, lock the texture and rewrite a few texels
};

// The default branch maps D3DBLEND_INVDESTALPHA, the one remaining factor RandomScene can pick,
// and also catches any other value.
d3d7::Blend ToBlend(DWORD factor) {
    switch (factor) {
    case D3DBLEND_ZERO:
        return d3d7::Blend::Zero;
    case D3DBLEND_ONE:
        return d3d7::Blend::One;
    case D3DBLEND_SRCALPHA:
        return d3d7::Blend::SrcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return d3d7::Blend::InvSrcAlpha;
    case D3DBLEND_DESTALPHA:
        return d3d7::Blend::DestAlpha;
    default:
        return d3d7::Blend::InvDestAlpha;
    }
}

// Deterministic for a seed, so the device and the reference draw exactly the same 30 draws.
std::vector<DrawSpec> RandomScene(uint32_t seed) {
    std::mt19937 rng(seed);
    // Each pick consumes one value from rng, so the order of the picks below fixes the scene;
    // reordering them changes every scene.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const DWORD factors[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,       D3DBLEND_SRCALPHA,
                             D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA};
    std::vector<DrawSpec> scene;
    for (int d = 0; d < 30; ++d) {
        DrawSpec s;
        // Textured four times in five, linear one in four, clamped one in two, blended three in
        // four.
        s.textured = pick(5) != 0;
        s.linear = pick(4) == 0;
        s.clamp = pick(2) == 0;
        s.blend = pick(4) != 0;
        // Half the time the usual SRCALPHA / INVSRCALPHA pair; otherwise any of the six factors.
        s.source = pick(2) ? DWORD(D3DBLEND_SRCALPHA) : factors[pick(6)];
        s.destination = pick(2) ? DWORD(D3DBLEND_INVSRCALPHA) : factors[pick(6)];
        s.changeTexture = pick(6) == 0;
        // Half the draws use white with alpha 0xAA for their sprites; the rest use a random
        // colour.
        const uint32_t callColour = pick(2) ? 0xAAFFFFFF : uint32_t(rng());
        const int sprites = 1 + pick(60);
        for (int i = 0; i < sprites; ++i) {
            // Sprites as the engine draws them (half-pixel corners, one texel per pixel), sometimes
            // scaled, and now and then a random triangle.
            const float x = float(pick(kWidth + 20) - 20) - 0.5f, y = float(pick(kHeight + 20) - 20) - 0.5f;
            // Two sprites in three are 16 pixels, texel for pixel; the rest are 4 to 43 pixels, so
            // the texture is stretched or shrunk.
            const float size = pick(3) ? float(kTexture) : float(4 + pick(40));
            const DWORD c = pick(3) ? callColour : DWORD(rng());
            // One sprite in eight is replaced by a triangle inside the target with random colours
            // and texture coordinates of -1, 0 or 1, which reach past the texture so that wrap and
            // clamp both matter.
            if (pick(8) == 0) {
                for (int k = 0; k < 3; ++k)
                    s.vertices.push_back(D3DTLVERTEX{float(pick(kWidth)), float(pick(kHeight)), 0.5f, 1.0f, DWORD(rng()),
                                                     0, float(pick(3)) - 1, float(pick(3)) - 1});
                continue;
            }
            // Two triangles, a b e and b f e, cover the square, with texture coordinates from 0 to
            // 1 across it.
            const D3DTLVERTEX a{x, y, 0.5f, 1, c, 0, 0, 0}, b{x + size, y, 0.5f, 1, c, 0, 1, 0};
            const D3DTLVERTEX e{x, y + size, 0.5f, 1, c, 0, 0, 1}, f{x + size, y + size, 0.5f, 1, c, 0, 1, 1};
            s.vertices.insert(s.vertices.end(), {a, b, e, b, f, e});
        }
        scene.push_back(std::move(s));
    }
    return scene;
}

class D3D7Scene : public DirectDrawTest {
protected:
    // Puts back the process-wide settings the test changes: 2 queued frames, 0 worker threads and
    // the automatic instruction set.
    void TearDown() override {
        d3d7::SetQueuedFrames(2);
        d3d7::SetWorkerThreads(0);
        d3d7::SetInstructionSet(d3d7::InstructionSet::Auto);
        DirectDrawTest::TearDown();
    }

    // The scene through the device; the target's pixel bytes, row after row.
    std::vector<uint8_t> DrawThroughDevice(const DDPIXELFORMAT& format, const std::vector<DrawSpec>& scene,
                                           uint32_t textureSeed) {
        void* object = nullptr;
        EXPECT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
        auto* d3d = static_cast<IDirect3D7*>(object);
        IDirectDrawSurface7* target = Target(kWidth, kHeight, format);
        IDirectDrawSurface7* texture = Texture(kTexture, kTexture, A8R8G8B8());
        IDirect3DDevice7* device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
        // Seeded like the texels generator in DrawWithReference and used in the same order, so the
        // first texels and each later rewrite match texel for texel.
        std::mt19937 texels(textureSeed);
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x)
                SetRaw(texture, x, y, uint32_t(texels()));
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        // Both clears are inside the scene: the whole target first, then the band from x 10 to 69
        // and y 20 to 39, as the reference writes them.
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
        D3DRECT band{10, 20, 70, 40};
        EXPECT_EQ(device->Clear(1, &band, D3DCLEAR_TARGET, 0xFFF0E0D0, 1.0f, 0), D3D_OK);
        for (const DrawSpec& s : scene) {
            // SetRaw locks the texture mid-scene, after earlier draws are recorded; those draws
            // must still use the texels from before the change.
            if (s.changeTexture)
                for (int i = 0; i < 5; ++i) {
                    const int x = int(texels() % kTexture), y = int(texels() % kTexture);
                    SetRaw(texture, x, y, uint32_t(texels()));
                }
            // Every draw sets all of its state, so no draw depends on the one before it.
            device->SetTexture(0, s.textured ? texture : nullptr);
            device->SetTextureStageState(0, D3DTSS_MAGFILTER, s.linear ? D3DTFG_LINEAR : D3DTFG_POINT);
            device->SetTextureStageState(0, D3DTSS_MINFILTER, s.linear ? D3DTFN_LINEAR : D3DTFN_POINT);
            device->SetTextureStageState(0, D3DTSS_ADDRESS, s.clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, s.blend);
            device->SetRenderState(D3DRENDERSTATE_SRCBLEND, s.source);
            device->SetRenderState(D3DRENDERSTATE_DESTBLEND, s.destination);
            // Copied because DrawPrimitive takes a non-const vertex pointer.
            std::vector<D3DTLVERTEX> v = s.vertices;
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), DWORD(v.size()), 0), D3D_OK);
        }
        EXPECT_EQ(device->EndScene(), D3D_OK);
        std::vector<uint8_t> bytes;
        // Only the visible bytes of each row, 120 * 4 = 480 or 120 * 2 = 240, leaving out any
        // pitch padding.
        const int rowBytes = kWidth * int(format.dwRGBBitCount / 8);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        // Locked after EndScene, so the bytes read are the finished scene.
        EXPECT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch;
            bytes.insert(bytes.end(), row, row + rowBytes);
        }
        target->Unlock(nullptr);
        // Released before returning so that TearDown's object count matches the baseline.
        device->Release();
        texture->Release();
        target->Release();
        d3d->Release();
        return bytes;
    }
};

// The same scene with the reference rasteriser, the device's state mapped by hand.
std::vector<uint8_t> DrawWithReference(d3d7::PixelFormat format, const std::vector<DrawSpec>& scene,
                                       uint32_t textureSeed) {
    using namespace rastertest;
    Surface target(kWidth, kHeight, format, 0), texture(kTexture, kTexture, d3d7::PixelFormat::A8R8G8B8, 0);
    std::mt19937 texels(textureSeed);
    for (int y = 0; y < kTexture; ++y)
        for (int x = 0; x < kTexture; ++x)
            texture.SetRaw(x, y, uint32_t(texels()));
    // The clear colours are converted to the target's format, as the device's Clear does for ARGB.
    target.FillRaw(d3d7::FromArgb(format, 0xFF336699));
    // Rows 20 to 39 and columns 10 to 69, which is the device's band rectangle with its right and
    // bottom edges excluded.
    for (int y = 20; y < 40; ++y)
        for (int x = 10; x < 70; ++x)
            target.SetRaw(x, y, d3d7::FromArgb(format, 0xFFF0E0D0));
    for (const DrawSpec& s : scene) {
        if (s.changeTexture)
            for (int i = 0; i < 5; ++i) {
                const int x = int(texels() % kTexture), y = int(texels() % kTexture);
                texture.SetRaw(x, y, uint32_t(texels()));
            }
        d3d7::RasterState state = FullClip(target);
        state.texture = s.textured ? &texture.buffer : nullptr;
        state.magFilter = state.minFilter = s.linear ? d3d7::Filter::Linear : d3d7::Filter::Point;
        state.addressU = state.addressV = s.clamp ? d3d7::Address::Clamp : d3d7::Address::Wrap;
        state.blend = s.blend;
        state.source = ToBlend(s.source);
        state.destination = ToBlend(s.destination);
        // Keeps position, colour and texture coordinates; the vertices' z and rhw are dropped.
        std::vector<d3d7::ScreenVertex> v;
        for (const D3DTLVERTEX& t : s.vertices)
            v.push_back(d3d7::ScreenVertex{t.sx, t.sy, t.color, t.tu, t.tv});
        Render(Rasteriser::Reference, target, state, d3d7::Topology::TriangleList, v);
    }
    // Returns pitch * height bytes; this equals the device's size only when the reference pitch is
    // exactly the row width.
    return target.memory.size() > size_t(target.buffer.pitch) * kHeight
               ? std::vector<uint8_t>(target.memory.begin(), target.memory.begin() + target.buffer.pitch * kHeight)
               : target.memory;
}

// Six seeds, two formats and seven settings each, every setting checked byte for byte against the
// reference.
TEST_F(D3D7Scene, EveryThreadCountAndInstructionSetDrawsTheReferencesBytes) {
    // Each with the scene's draws queued to the device's thread (2 frames), and drawn at
    // EndScene on the calling thread (0).
    struct Setting {
        int threads;
        d3d7::InstructionSet set;
        int queued;
    };
    // Covers one to four threads across the three instruction sets, with and without queued
    // frames.
    const Setting settings[] = {{1, d3d7::InstructionSet::Sse2, 0},   {1, d3d7::InstructionSet::Avx2, 2},
                                {2, d3d7::InstructionSet::Avx2, 0},   {2, d3d7::InstructionSet::Avx512, 2},
                                {3, d3d7::InstructionSet::Avx512, 2}, {3, d3d7::InstructionSet::Sse2, 2},
                                {4, d3d7::InstructionSet::Sse2, 0}};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const std::vector<DrawSpec> scene = RandomScene(seed);
        for (bool sixteen : {false, true}) {
            const std::vector<uint8_t> reference =
                DrawWithReference(sixteen ? d3d7::PixelFormat::R5G6B5 : d3d7::PixelFormat::X8R8G8B8, scene, seed);
            for (const Setting& setting : settings) {
                // A setting whose instruction set the processor lacks is skipped, so on such a
                // processor fewer settings are checked.
                if (!d3d7::SetInstructionSet(setting.set)) continue; // not on this processor
                d3d7::SetWorkerThreads(setting.threads);
                d3d7::SetQueuedFrames(setting.queued);
                const std::vector<uint8_t> drawn = DrawThroughDevice(sixteen ? R5G6B5() : X8R8G8B8(), scene, seed);
                // Stops the test on a size mismatch, since the byte comparison below indexes
                // reference by drawn's size.
                ASSERT_EQ(drawn.size(), reference.size());
                size_t differ = 0;
                while (differ < drawn.size() && drawn[differ] == reference[differ]) ++differ;
                EXPECT_EQ(differ, drawn.size())
                    << "seed " << seed << (sixteen ? " R5G6B5" : " X8R8G8B8") << ", " << setting.threads
                    << " threads, " << setting.queued << " frames queued: first difference at byte " << differ;
            }
        }
    }
}

} // namespace
