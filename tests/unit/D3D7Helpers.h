/*
 * Builds the DirectDraw fixture that the d3d7 tests share, plus small helpers that describe pixel
 * formats and surfaces. SetUp records the live object count, creates the DirectDraw object on the
 * software device or the OpenGL device, and sets the cooperative level. TearDown releases that
 * object and checks the live count is back to the recorded number, so every surface a test makes
 * must be released before TearDown runs. Make, Target and Texture create surfaces from Describe.
 * Raw, SetRaw and FillRaw read and write pixels through Lock and Blt. OnEachDevice picks the
 * device from the test parameter.
 */
#pragma once
// A DirectDraw object at the normal cooperative level, with no window, and the surfaces the
// DirectDraw tests draw into: everything stays in memory.
#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/DeviceChoice.h"
#include "platform/d3d7/OpenGLDevice.h"
#include "platform/d3d7/TestHooks.h"

namespace d3d7test {

// Sets DDPF_ALPHAPIXELS only when the alpha mask is nonzero, so the default a = 0 gives a format
// without alpha.
inline DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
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
// Each mask marks the bits of one channel in a pixel; for example, red is the top five bits of the
// 16, 0xF800.
inline DDPIXELFORMAT R5G6B5() { return Rgb(16, 0xF800, 0x07E0, 0x001F); }
inline DDPIXELFORMAT X8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF); }
inline DDPIXELFORMAT A8R8G8B8() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }
inline DDPIXELFORMAT A4R4G4B4() { return Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
inline DDPIXELFORMAT X1R5G5B5() { return Rgb(16, 0x7C00, 0x03E0, 0x001F); }

// The flags tell CreateSurface that caps, size and pixel format are all given; caps2 is left 0
// unless the caller passes one.
inline DDSURFACEDESC2 Describe(int width, int height, const DDPIXELFORMAT& format, DWORD caps, DWORD caps2 = 0) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddpfPixelFormat = format;
    desc.ddsCaps.dwCaps = caps;
    desc.ddsCaps.dwCaps2 = caps2;
    return desc;
}

// The devices that device-level tests run on, by the names the options use.
inline const char* const kDevices[] = {"software", "opengl"};
// Uses the parameter string itself as the case's name, so a case ends in "/software" or "/opengl".
inline std::string DeviceCaseName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

class DirectDrawTest : public ::testing::Test {
protected:
    // The device the fixture's DirectDraw object is made on: the software device unless a
    // fixture runs its cases over every device.
    virtual bool OnOpenGL() const { return false; }

    // The baseline is taken before anything is created, so TearDown compares against the count
    // from before the test. If an ASSERT here fails, SetUp returns early with ddraw still null.
    void SetUp() override {
        baseline = d3d7::LiveObjectCount();
        if (OnOpenGL() && !d3d7::OpenGLDeviceExists()) GTEST_SKIP() << "no OpenGL here for the OpenGL device";
        void* object = nullptr;
        if (OnOpenGL())
            ASSERT_EQ(d3d7::CreateOpenGLDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        else
            ASSERT_EQ(d3d7::CreateSoftwareDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        ddraw = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    // A count of 0 from Release means the fixture held the last reference to the DirectDraw
    // object; a null ddraw from a failed or skipped SetUp is not released.
    void TearDown() override {
        if (ddraw) {
            EXPECT_EQ(ddraw->Release(), 0u);
        }
        // Every object the test made was given back.
        EXPECT_EQ(d3d7::LiveObjectCount(), baseline);
    }

    // Uses EXPECT, so a failed CreateSurface lets the test go on and returns null. The caller owns
    // the surface and must Release it before TearDown counts objects.
    IDirectDrawSurface7* Make(int width, int height, const DDPIXELFORMAT& format, DWORD caps, DWORD caps2 = 0) {
        DDSURFACEDESC2 desc = Describe(width, height, format, caps, caps2);
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        return surface;
    }
    // The 3D-device cap lets a Direct3D device be created on the surface.
    IDirectDrawSurface7* Target(int width, int height, const DDPIXELFORMAT& format) {
        return Make(width, height, format, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    }
    IDirectDrawSurface7* Texture(int width, int height, const DDPIXELFORMAT& format) {
        return Make(width, height, format, DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE);
    }

    // The surface's stored pixel (x, y), read through Lock.
    static uint32_t Raw(IDirectDrawSurface7* surface, int x, int y) {
        // If Lock fails, returns a fixed marker value instead of failing the test. The byte offset
        // is y * pitch + x * bytes; for example, (3, 4) on a 32-bit surface with a pitch of 64 is
        // 4 * 64 + 12 = 268. A Z-buffer is always read as 2 bytes, and the bytes are copied into a
        // zeroed value.
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
        int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        if (desc.ddpfPixelFormat.dwFlags & DDPF_ZBUFFER) bytes = 2;
        uint32_t value = 0;
        std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, size_t(bytes));
        surface->Unlock(nullptr);
        return value;
    }
    // Copies only the pixel's bytes out of value, with no Z-buffer case. The ASSERT returns from
    // this function only, so a caller whose Lock fails goes on.
    static void SetRaw(IDirectDrawSurface7* surface, int x, int y, uint32_t value) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, &value, size_t(bytes));
        surface->Unlock(nullptr);
    }
    // A colour fill of the whole surface; value is in the surface's own pixel format, not ARGB.
    static void FillRaw(IDirectDrawSurface7* surface, DWORD value) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    int baseline = 0;
    IDirectDraw7* ddraw = nullptr;
};

// A fixture whose cases run once per device: TEST_P, and INSTANTIATE_TEST_SUITE_P over kDevices.
template <class Base> class OnEachDevice : public Base, public ::testing::WithParamInterface<const char*> {
protected:
    // Any parameter other than "opengl" runs on the software device.
    bool OnOpenGL() const override { return std::string(this->GetParam()) == "opengl"; }
};

} // namespace d3d7test
