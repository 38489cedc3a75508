// CPU cost of queuing one sprite in the DirectX picture's batch, plain and tinted (the blit
// colour on), on the software device's memory surfaces: the batch is reopened (its sprites
// dropped, not drawn) every 6,000 sprites, so no draw call enters the measure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "engine/graphic/D3DGraphicContext.h"
#include "engine/graphic/KGraphicD3D.h"

namespace {

constexpr int kSprites = 50000;

struct Sprite {
    float sx, sy, x, y, alpha;
};

// The graphic context on an 800 x 600 X8R8G8B8 memory target, and a 256 x 256 sheet; made once.
struct D3DScene {
    std::vector<uint32_t> sheetPixels = std::vector<uint32_t>(256 * 256, 0xff808080u);
    KGraphicD3D* sheet = nullptr;
    std::vector<Sprite> sprites;

    D3DScene() {
        void* object = nullptr;
        if (DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr) != DD_OK) return;
        auto* ddraw = static_cast<IDirectDraw7*>(object);
        ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        if (ddraw->QueryInterface(IID_IDirect3D7, &object) != DD_OK) return;
        auto* d3d = static_cast<IDirect3D7*>(object);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = 800;
        desc.dwHeight = 600;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
        desc.ddpfPixelFormat.dwBBitMask = 0xFF;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        IDirectDrawSurface7* target = nullptr;
        IDirect3DDevice7* device = nullptr;
        if (ddraw->CreateSurface(&desc, &target, nullptr) != DD_OK) return;
        if (d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device) != D3D_OK) return;
        if (SetupGraphicContext(ddraw, d3d, device, target, 800, 600) != D3D_OK) return;
        sheet = new KGraphicD3D();
        if (!sheet->MakePictureFromArray(sheetPixels.data(), 256, 256, true)) {
            delete sheet;
            sheet = nullptr;
            return;
        }
        std::srand(1);
        sprites.resize(kSprites);
        for (Sprite& s : sprites) {
            s.sx = float((std::rand() % 8) * 32);
            s.sy = float((std::rand() % 8) * 32);
            s.x = float(std::rand() % (800 - 32));
            s.y = float(std::rand() % (600 - 32));
            s.alpha = float(std::rand() % 100 + 1) / 100.0f;
        }
    }
};

D3DScene* GetScene() {
    static D3DScene* scene = new D3DScene();
    return scene;
}

// Argument: 1 with the blit colour on (the alpha byte takes both opacities), 0 without.
void BM_D3DBlitBatched(benchmark::State& state) {
    D3DScene* scene = GetScene();
    KGraphicD3D* sheet = scene->sheet;
    if (!sheet) {
        state.SkipWithError("no DirectX context on memory surfaces");
        return;
    }
    if (state.range(0))
        sheet->SetBlitColor(1, 0.5f, 0.25f, 0.75f);
    else
        sheet->SetBlitColor(1, 1, 1, 1);
    const Sprite* sprites = scene->sprites.data();
    int next = 0;
    int queued = 0;
    sheet->BeginBatch();
    for (auto _ : state) {
        const Sprite& s = sprites[next];
        sheet->BlitBatched(s.sx, s.sy, s.sx + 32, s.sy + 32, s.x, s.y, 1, s.alpha, 0, 0);
        if (++next == kSprites) next = 0;
        if (++queued == 6000) {
            sheet->BeginBatch();
            queued = 0;
        }
    }
    // Dropped and closed: the buffer is unlocked for the next run.
    sheet->BeginBatch();
    sheet->EndBatch();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_D3DBlitBatched)->ArgName("tinted")->Arg(0)->Arg(1);

} // namespace
