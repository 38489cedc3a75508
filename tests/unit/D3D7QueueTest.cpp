// The software device's queue: EndScene hands the scene over and returns while the device's
// thread draws it; what reads or writes a surface with drawing pending waits for that drawing,
// and nothing else does. The device's thread sleeps before each piece of work here, so that a
// read that did not wait would see the picture from before the scene.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d7/Performance.h"
#include "tests/unit/D3D7Helpers.h"

using namespace d3d7test;

namespace {

constexpr int kSize = 16;
constexpr int kDelayMs = 150;

class D3D7Queue : public DirectDrawTest {
protected:
    void SetUp() override {
        DirectDrawTest::SetUp();
        d3d7::SetQueuedFrames(2);
        d3d7::SetQueueDelay(kDelayMs);
        void* object = nullptr;
        ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
        d3d = static_cast<IDirect3D7*>(object);
        target = Target(kSize, kSize, X8R8G8B8());
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        FillRaw(target, 0x000000);
    }
    void TearDown() override {
        d3d7::SetQueueDelay(0);
        if (device) device->Release();
        for (IDirectDrawSurface7* s : {target, texture})
            if (s) s->Release();
        if (d3d) d3d->Release();
        DirectDrawTest::TearDown();
    }

    // One scene: the whole target in one colour, or the bound texture drawn over it.
    void DrawScene(DWORD colour, IDirectDrawSurface7* with = nullptr) {
        const float s = float(kSize);
        std::vector<D3DTLVERTEX> quad = {{0, 0, 0.5f, 1, colour, 0, 0, 0}, {s, 0, 0.5f, 1, colour, 0, 1, 0},
                                         {0, s, 0.5f, 1, colour, 0, 0, 1}, {s, 0, 0.5f, 1, colour, 0, 1, 0},
                                         {s, s, 0.5f, 1, colour, 0, 1, 1}, {0, s, 0.5f, 1, colour, 0, 0, 1}};
        ASSERT_EQ(device->SetTexture(0, with), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, quad.data(), 6, 0), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    IDirect3D7* d3d = nullptr;
    IDirectDrawSurface7* target = nullptr;
    IDirectDrawSurface7* texture = nullptr;
    IDirect3DDevice7* device = nullptr;
};

TEST_F(D3D7Queue, EndSceneReturnsBeforeTheDrawingAndEveryReadWaitsForIt) {
    struct Read {
        const char* what;
        uint32_t (*read)(IDirectDrawSurface7* target, IDirectDraw7* ddraw);
    };
    const Read reads[] = {
        {"a lock", [](IDirectDrawSurface7* t, IDirectDraw7*) { return Raw(t, 3, 4) & 0xFFFFFF; }},
        {"a blit from it",
         [](IDirectDrawSurface7* t, IDirectDraw7* dd) {
             DDSURFACEDESC2 desc = Describe(kSize, kSize, X8R8G8B8(), DDSCAPS_OFFSCREENPLAIN);
             IDirectDrawSurface7* copy = nullptr;
             if (dd->CreateSurface(&desc, &copy, nullptr) != DD_OK) return 0xDEADBEEFu;
             copy->Blt(nullptr, t, nullptr, DDBLT_WAIT, nullptr);
             const uint32_t value = Raw(copy, 3, 4) & 0xFFFFFF;
             copy->Release();
             return value;
         }},
        {"a device context", [](IDirectDrawSurface7* t, IDirectDraw7*) {
             HDC dc = nullptr;
             if (t->GetDC(&dc) != DD_OK) return 0xDEADBEEFu;
             const COLORREF c = GetPixel(dc, 3, 4); // 0x00BBGGRR
             t->ReleaseDC(dc);
             return uint32_t((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
         }}};
    uint32_t colour = 0x102030;
    for (const Read& r : reads) {
        colour += 0x050403;
        DrawScene(0xFF000000 | colour);
        EXPECT_EQ(target->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING)
            << r.what << ": EndScene returned before the device drew the scene";
        EXPECT_EQ(r.read(target, ddraw), colour) << r.what << " saw the picture from before the scene";
        EXPECT_EQ(target->GetBltStatus(DDGBS_ISBLTDONE), DD_OK) << r.what;
    }
}

TEST_F(D3D7Queue, ASurfaceTheDrawingDoesNotTouchIsNotWaitedFor) {
    IDirectDrawSurface7* other = Make(kSize, kSize, X8R8G8B8(), DDSCAPS_OFFSCREENPLAIN);
    DrawScene(0xFF445566);
    SetRaw(other, 1, 1, 0x778899);
    EXPECT_EQ(Raw(other, 1, 1), 0x778899u);
    EXPECT_EQ(target->GetBltStatus(DDGBS_ISBLTDONE), DDERR_WASSTILLDRAWING)
        << "locking another surface waited for the target's drawing";
    EXPECT_EQ(Raw(target, 0, 0) & 0xFFFFFF, 0x445566u);
    other->Release();
}

TEST_F(D3D7Queue, ATextureChangedRightAfterADrawLeavesThatDrawAsItWas) {
    texture = Texture(kSize, kSize, A8R8G8B8());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) SetRaw(texture, x, y, 0xFF00FF00);
    DrawScene(0xFFFFFFFF, texture);
    // The lock waits for the draw that reads the texture, and only then hands the texels out.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) SetRaw(texture, x, y, 0xFFFF0000);
    EXPECT_EQ(Raw(target, 5, 5) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(D3D7Queue, ScenesPastAFullQueueAreAllDrawnInOrder) {
    d3d7::SetQueueDelay(5);
    for (DWORD i = 1; i <= 30; ++i) DrawScene(0xFF000000 | i * 0x010203);
    EXPECT_EQ(Raw(target, 7, 7) & 0xFFFFFF, 30u * 0x010203u);
}

TEST_F(D3D7Queue, LossAndReleaseWithDrawingQueued) {
    DrawScene(0xFF102030);
    ASSERT_TRUE(d3d7::ForceSurfaceLoss(ddraw, true));
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);
    ASSERT_EQ(ddraw->RestoreAllSurfaces(), DD_OK);
    // Everything goes while the device's thread still has a scene to draw into it.
    DrawScene(0xFF405060);
    device->Release();
    device = nullptr;
    target->Release();
    target = nullptr;
}

} // namespace
