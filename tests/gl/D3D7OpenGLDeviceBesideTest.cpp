// The DirectX device over OpenGL beside the OpenGL back end in one process: each keeps drawing in
// its own context, whichever ran last.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "platform/d3d7/OpenGLDevice.h"
#include "platform/shared/DirectDraw.h"
#include "tests/gl/GLTestWindow.h"

namespace {

using D3D7OpenGLDeviceBeside = GLTest;

TEST_F(D3D7OpenGLDeviceBeside, TheProgramsContextStaysCurrentAroundTheDevicesWork) {
    if (!d3d7::OpenGLDeviceExists()) GTEST_SKIP() << "no OpenGL here for the OpenGL device";
    // This texture belongs to the test window's context: glIsTexture sees it only while that
    // context is current.
    GLuint ours = 0;
    glGenTextures(1, &ours);
    glBindTexture(GL_TEXTURE_2D, ours);
    ASSERT_TRUE(glIsTexture(ours));

    void* object = nullptr;
    // Creating the device and its surfaces works in the device's own context; the checks below
    // show the program's context comes back afterwards.
    ASSERT_EQ(d3d7::CreateOpenGLDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* ddraw = static_cast<IDirectDraw7*>(object);
    ASSERT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 16;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 32;
    desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
    desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
    desc.ddpfPixelFormat.dwBBitMask = 0xFF;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    IDirectDrawSurface7* surface = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    // With the masks above, this fills the surface with pure red in X8R8G8B8.
    fx.dwFillColor = 0x00FF0000;
    ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // The mask drops the unused top byte, whose content is not checked.
    EXPECT_EQ(*static_cast<uint32_t*>(desc.lpSurface) & 0xFFFFFF, 0xFF0000u);
    surface->Unlock(nullptr);

    // The program's texture is still there and its frame still draws: its context is current.
    EXPECT_TRUE(glIsTexture(ours));
    // The test window's frame, cleared with blue, must still read back blue.
    GLTestWindow::StartFrame(0, 0, 1);
    GLTestWindow::ReadFrame();
    EXPECT_TRUE(RgbNear(GLTestWindow::At(10, 10), Rgba{0, 0, 255, 255}));

    surface->Release();
    EXPECT_TRUE(glIsTexture(ours)) << "releasing a surface left the device's context current";
    // Zero means this was the last reference, so the device is torn down here.
    EXPECT_EQ(ddraw->Release(), 0u);
    EXPECT_TRUE(glIsTexture(ours)) << "releasing DirectDraw left the device's context current";
    glDeleteTextures(1, &ours);
}

} // namespace
