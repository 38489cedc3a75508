// The OpenGL device's surfaces live on the driver: what locks and device contexts move between
// the driver and memory, and only that.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shared/Windows.h"
#include "tests/unit/D3D7Helpers.h"

using namespace d3d7test;

namespace {

class D3D7OpenGLDevice : public DirectDrawTest {
protected:
    bool OnOpenGL() const override { return true; }

    static uint32_t* At(const DDSURFACEDESC2& desc, int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4);
    }
};

// A fill of the whole surface happens on the driver alone, so the memory still holds zeros:
// a write-only lock hands that memory out as it is, and its unlock sends the locked rectangle
// and nothing else; a read-only lock sends nothing back.
TEST_F(D3D7OpenGLDevice, LocksMoveOnlyTheLockedRectangleAndOnlyTheWayAsked) {
    IDirectDrawSurface7* surface = Target(8, 8, X8R8G8B8());
    FillRaw(surface, 0xFF0000);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    RECT square{2, 2, 4, 4};
    ASSERT_EQ(surface->Lock(&square, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    EXPECT_EQ(*At(desc, 0, 0), 0u) << "a write-only lock read the picture back";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) *At(desc, x, y) = 0xFF00FF00;
    ASSERT_EQ(surface->Unlock(&square), DD_OK);

    RECT corner{6, 6, 8, 8};
    ASSERT_EQ(surface->Lock(&corner, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    EXPECT_EQ(*At(desc, 0, 0), 0xFFFF0000u) << "a read lock did not read the picture back";
    *At(desc, 0, 0) = 0xFF0000FF;
    ASSERT_EQ(surface->Unlock(&corner), DD_OK);

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool written = x >= 2 && x < 4 && y >= 2 && y < 4;
            EXPECT_EQ(Raw(surface, x, y), written ? 0xFF00FF00u : 0xFFFF0000u) << x << "," << y;
        }
    surface->Release();
}

// A device context reads the picture back first: GetPixel sees what only the driver had.
TEST_F(D3D7OpenGLDevice, GetDCReadsThePictureBackFromTheDriver) {
    IDirectDrawSurface7* surface = Target(4, 4, R5G6B5());
    FillRaw(surface, 0x001F);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetPixel(dc, 3, 3), COLORREF(0xFF0000)) << "blue, as GDI orders it";
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    surface->Release();
}

// A restored surface starts from its memory again, cleared; the driver's old picture is gone.
TEST_F(D3D7OpenGLDevice, ARestoredSurfaceIsClearedOnTheDriverToo) {
    IDirectDrawSurface7* surface = Target(4, 4, X8R8G8B8());
    FillRaw(surface, 0x00ABCDEF);
    ASSERT_TRUE(d3d7::ForceSurfaceLoss(ddraw, true));
    EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
    ASSERT_EQ(surface->Restore(), DD_OK);
    EXPECT_EQ(Raw(surface, 1, 1), 0u);
    FillRaw(surface, 0x00123456);
    EXPECT_EQ(Raw(surface, 1, 1), 0xFF123456u);
    surface->Release();
}

} // namespace
