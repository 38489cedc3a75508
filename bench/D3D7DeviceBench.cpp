// The software device as the engine's sprite batch drives it, one frame per iteration: Clear,
// BeginScene, the sprites written into a vertex-buffer ring in chunks of at most 6000 and drawn as
// one DrawPrimitiveVB triangle list each, EndScene. 32 × 32 A8R8G8B8 sprites with diffuse
// 0xAAFFFFFF, point filter, clamp, SRCALPHA/INVSRCALPHA, on an 800 × 600 memory target in the
// full-screen (R5G6B5) or windowed (X8R8G8B8) format. Arguments: sprites, target bits, worker
// threads, instruction set (0 automatic, 1 SSE2, 2 AVX2, 3 AVX-512).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/Performance.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kSprite = 32;
constexpr DWORD kRingVertices = 36000; // the engine's ring: 6000 sprites
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Vertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};

DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof(pf);
    pf.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    pf.dwRGBBitCount = bits;
    pf.dwRBitMask = r;
    pf.dwGBitMask = g;
    pf.dwBBitMask = b;
    pf.dwRGBAlphaBitMask = a;
    return pf;
}

IDirectDrawSurface7* MakeSurface(IDirectDraw7* ddraw, int width, int height, const DDPIXELFORMAT& format, DWORD caps,
                                 DWORD caps2) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    desc.ddsCaps.dwCaps2 = caps2;
    IDirectDrawSurface7* surface = nullptr;
    return ddraw->CreateSurface(&desc, &surface, nullptr) == DD_OK ? surface : nullptr;
}

void BM_D3D7DeviceSprites(benchmark::State& state) {
    const int sprites = int(state.range(0));
    const bool sixteen = state.range(1) == 16;
    d3d7::SetWorkerThreads(int(state.range(2)));
    const d3d7::InstructionSet sets[] = {d3d7::InstructionSet::Auto, d3d7::InstructionSet::Sse2,
                                         d3d7::InstructionSet::Avx2, d3d7::InstructionSet::Avx512};
    const auto isa = sets[state.range(3) >= 0 && state.range(3) <= 3 ? state.range(3) : 0];
    if (!d3d7::SetInstructionSet(isa)) {
        state.SkipWithError("instruction set not available");
        return;
    }

    void* object = nullptr;
    DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr);
    auto* ddraw = static_cast<IDirectDraw7*>(object);
    ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    ddraw->QueryInterface(IID_IDirect3D7, &object);
    auto* d3d = static_cast<IDirect3D7*>(object);
    IDirectDrawSurface7* target =
        MakeSurface(ddraw, kWidth, kHeight, sixteen ? Rgb(16, 0xF800, 0x07E0, 0x001F) : Rgb(32, 0xFF0000, 0xFF00, 0xFF),
                    DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 0);
    IDirectDrawSurface7* texture = MakeSurface(ddraw, kSprite, kSprite, Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
                                               DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE);
    IDirect3DDevice7* device = nullptr;
    d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device);
    D3DVERTEXBUFFERDESC vbDesc{};
    vbDesc.dwSize = sizeof(vbDesc);
    vbDesc.dwCaps = D3DVBCAPS_WRITEONLY;
    vbDesc.dwFVF = kFvf;
    vbDesc.dwNumVertices = kRingVertices;
    IDirect3DVertexBuffer7* ring = nullptr;
    d3d->CreateVertexBuffer(&vbDesc, &ring, 0);

    // A sprite image with every alpha from clear to opaque.
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    texture->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
    std::mt19937 rng(3);
    for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
            uint32_t texel = uint32_t(rng());
            std::memcpy(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch + 4 * x, &texel, 4);
        }
    texture->Unlock(nullptr);

    // The engine's camera: world (x, -y) is the pixel (x, y).
    D3DMATRIX projection{}, view{}, world{};
    projection._11 = 2.0f / kWidth;
    projection._22 = 2.0f / kHeight;
    projection._33 = 1.0f / 200.0f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    view._11 = view._22 = view._33 = view._44 = 1;
    view._41 = -kWidth / 2.0f, view._42 = kHeight / 2.0f;
    world._11 = world._22 = world._33 = world._44 = 1;
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    device->SetTexture(0, texture);

    struct Place {
        float x, y;
    };
    std::vector<Place> places(static_cast<size_t>(sprites));
    for (Place& p : places)
        p = Place{float(rng() % (kWidth - kSprite)) - 0.5f, float(rng() % (kHeight - kSprite)) - 0.5f};

    DWORD used = 0;
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
        device->BeginScene();
        for (int first = 0; first < sprites; first += 6000) {
            const int n = std::min(6000, sprites - first);
            const DWORD count = DWORD(n) * 6;
            DWORD flags = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOOVERWRITE;
            if (used + count > kRingVertices) used = 0, flags = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS;
            void* memory = nullptr;
            ring->Lock(flags, &memory, nullptr);
            Vertex* v = static_cast<Vertex*>(memory) + used;
            for (int i = 0; i < n; ++i, v += 6) {
                const Place& p = places[size_t(first + i)];
                const float l = p.x, r = p.x + kSprite, t = -p.y, b = -(p.y + kSprite);
                const D3DCOLOR c = 0xAAFFFFFF;
                v[0] = {l, t, 0, c, 0, 0}, v[1] = {r, t, 0, c, 1, 0}, v[2] = {l, b, 0, c, 0, 1};
                v[3] = {r, t, 0, c, 1, 0}, v[4] = {r, b, 0, c, 1, 1}, v[5] = {l, b, 0, c, 0, 1};
            }
            ring->Unlock();
            device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, ring, used, count, D3DDP_DONOTLIGHT);
            used += count;
        }
        device->EndScene();
        // Reading the target waits for the frame, as presenting it would.
        locked.dwSize = sizeof(locked);
        target->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr);
        benchmark::DoNotOptimize(*static_cast<volatile uint8_t*>(locked.lpSurface));
        target->Unlock(nullptr);
    }
    state.counters["sprite_px"] = benchmark::Counter(double(sprites) * kSprite * kSprite);
    state.SetItemsProcessed(int64_t(state.iterations()) * sprites);

    ring->Release();
    device->Release();
    texture->Release();
    target->Release();
    d3d->Release();
    ddraw->Release();
    d3d7::SetWorkerThreads(0);
    d3d7::SetInstructionSet(d3d7::InstructionSet::Auto);
}
BENCHMARK(BM_D3D7DeviceSprites)
    ->ArgNames({"sprites", "bits", "threads", "isa"})
    ->ArgsProduct({{2000, 10000, 50000}, {16, 32}, {1, 2}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
