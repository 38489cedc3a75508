// DirectDraw on the X display: what the primary surface presents is what the screen shows, pixel
// for pixel, in a window and in exclusive full screen (16 and 32 bits per pixel); a loss in
// full screen and the surfaces made again afterwards. Also run on a 16-bit screen (ctest
// D3D7Present.On16BitScreen).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/OpenGLDevice.h"
#include "platform/d3d7/Performance.h"
#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/TestHooks.h"
#include "platform/linux/win32/Messages.h"
#include "platform/linux/win32/Window.h"

// Last: X's macros (None, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const int kWidth = 800;
const int kHeight = 600;

LRESULT PresentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The screen, read once per comparison: raw pixels and the depth they come in.
struct Screen {
    int width = 0, height = 0, depth = 0;
    std::vector<uint32_t> pixels;
    bool Grab() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        int screen = DefaultScreen(display);
        width = DisplayWidth(display, screen);
        height = DisplayHeight(display, screen);
        depth = DefaultDepth(display, screen);
        XImage* image = XGetImage(display, RootWindow(display, screen), 0, 0, unsigned(width), unsigned(height), AllPlanes,
                                  ZPixmap);
        if (!image) {
            XCloseDisplay(display);
            return false;
        }
        pixels.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = uint32_t(XGetPixel(image, x, y));
        XDestroyImage(image);
        XCloseDisplay(display);
        return true;
    }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A test pattern with every channel varying, in the stored format.
uint32_t Pattern(bool sixteen, int x, int y) {
    if (sixteen) return uint32_t(((x * 3) & 31) << 11 | ((y * 5 + x) & 63) << 5 | ((x + y) & 31));
    return uint32_t((x & 255) << 16 | ((y * 3) & 255) << 8 | ((x * 5 + y * 7) & 255));
}

// What a stored pixel looks like on the screen: exact 24-bit colour on a 24-bit screen, the
// raw 5-6-5 value on a 16-bit one.
uint32_t OnScreen(bool sixteen, uint32_t stored, int screenDepth) {
    uint32_t argb = sixteen ? d3d7::FromR5G6B5(stored) : stored;
    if (screenDepth == 16) return sixteen ? stored : d3d7::ToR5G6B5(argb);
    return argb & 0xFFFFFF;
}

// The cases run on each of our devices: the software device and the OpenGL device.
class D3D7PresentOn : public ::testing::Test {
protected:
    virtual bool OnOpenGL() const = 0;

    void SetUp() override {
        if (!XOpenDisplayOk()) GTEST_SKIP() << "no X display (run under Xvfb)";
        if (OnOpenGL() && !d3d7::OpenGLDeviceExists()) GTEST_SKIP() << "no OpenGL here for the OpenGL device";
        WNDCLASSA windowClass;
        std::memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = &PresentWindowProc;
        windowClass.lpszClassName = "QuorrelD3D7Test";
        RegisterClassA(&windowClass); // a second registration fails harmlessly
        window = CreateWindowExA(0, "QuorrelD3D7Test", "Quorrel D3D7 test", WS_VISIBLE | WS_CAPTION, 0, 0, kWidth,
                                 kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        PumpMessages();
        void* object = nullptr;
        if (OnOpenGL())
            ASSERT_EQ(d3d7::CreateOpenGLDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        else
            ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        ddraw = static_cast<IDirectDraw7*>(object);
    }
    void TearDown() override {
        if (back && !fullScreenChain) back->Release();
        if (primary) primary->Release();
        if (ddraw) {
            ddraw->SetCooperativeLevel(window, DDSCL_NORMAL);
            EXPECT_EQ(ddraw->Release(), 0u);
        }
        if (window) DestroyWindow(window);
    }
    static bool XOpenDisplayOk() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        XCloseDisplay(display);
        return true;
    }

    // The client area's top-left corner on the screen.
    POINT ClientOrigin() {
        POINT p{0, 0};
        ScreenToClient(window, &p);
        return POINT{-p.x, -p.y};
    }

    void FillPattern(IDirectDrawSurface7* surface, bool sixteen) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch;
            for (int x = 0; x < kWidth; ++x) {
                uint32_t v = Pattern(sixteen, x, y);
                std::memcpy(row + x * (sixteen ? 2 : 4), &v, sixteen ? 2 : 4);
            }
        }
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    }

    // The OpenGL device converts between 16 and 32 bits as OpenGL converts normalised values
    // (round(c · 255 / 31) one way, the driver's own rounding the other), where the software
    // device repeats the top bits and rounds by its colour rules: a channel may differ by one step
    // of the screen's format.
    bool Shows(uint32_t have, uint32_t want, int depth) const {
        if (!OnOpenGL()) return have == want;
        struct Channel {
            int shift, bits;
        };
        const Channel wide[] = {{0, 8}, {8, 8}, {16, 8}}, narrow[] = {{0, 5}, {5, 6}, {11, 5}};
        for (const Channel& c : depth == 16 ? narrow : wide) {
            const int mask = (1 << c.bits) - 1;
            const int a = int(have >> c.shift) & mask, b = int(want >> c.shift) & mask;
            if (a - b > 1 || b - a > 1) return false;
        }
        return true;
    }

    // Presents and reads the screen until the whole picture is there (the window may still be
    // on its way onto the screen); returns the first difference, or "" when none is left.
    std::string ShowAndCompare(const std::function<HRESULT()>& present, bool sixteen, bool fullScreen) {
        std::string difference = "nothing compared";
        for (int attempt = 0; attempt < 40 && !difference.empty(); ++attempt) {
            PumpMessages();
            HRESULT result = present();
            if (result != DD_OK) return "present failed: " + std::to_string(result);
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt ? 50 : 5));
            Screen screen;
            if (!screen.Grab()) return "no screen";
            POINT origin = ClientOrigin();
            difference.clear();
            if (origin.x < 0 || origin.y < 0 || origin.x + kWidth > screen.width || origin.y + kHeight > screen.height)
                difference = "the picture is not wholly on the screen";
            for (int y = 0; y < kHeight && difference.empty(); ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint32_t want = OnScreen(sixteen, Pattern(sixteen, x, y), screen.depth);
                    uint32_t have = screen.At(origin.x + x, origin.y + y);
                    if (!Shows(have, want, screen.depth)) {
                        difference = "pixel " + std::to_string(x) + "," + std::to_string(y) + " shows " +
                                     std::to_string(have) + ", not " + std::to_string(want);
                        break;
                    }
                }
            // Around a centred picture the screen is black.
            if (difference.empty() && fullScreen && origin.x > 0 && screen.At(origin.x - 1, origin.y) != 0)
                difference = "the border left of the picture is not black";
            if (difference.empty() && fullScreen && origin.y > 0 && screen.At(origin.x, origin.y - 1) != 0)
                difference = "the border above the picture is not black";
        }
        return difference;
    }

    HRESULT MakeFlipChain() {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = 0x6218; // primary, flip, complex, 3D device, video memory
        HRESULT made = ddraw->CreateSurface(&desc, &primary, nullptr);
        if (made != DD_OK) return made;
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        fullScreenChain = true;
        return primary->GetAttachedSurface(&caps, &back);
    }

    // A windowed primary whose clipper names the window, and a back surface of the window's size.
    void MakeWindowedPair() {
        ASSERT_EQ(ddraw->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
        ASSERT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = kWidth;
        desc.dwHeight = kHeight;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
        ASSERT_EQ(ddraw->CreateSurface(&desc, &back, nullptr), DD_OK);
        IDirectDrawClipper* clipper = nullptr;
        ASSERT_EQ(ddraw->CreateClipper(0, &clipper, nullptr), DD_OK);
        ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
        ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
        clipper->Release();
    }

    // The back surface blitted to the client area, as the engine presents a windowed frame.
    HRESULT BlitToWindow() {
        POINT origin = ClientOrigin();
        RECT dest{origin.x, origin.y, origin.x + kWidth, origin.y + kHeight}, source{0, 0, kWidth, kHeight};
        return primary->Blt(&dest, back, &source, DDBLT_WAIT, nullptr);
    }

    HWND window = nullptr;
    IDirectDraw7* ddraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    bool fullScreenChain = false;
};

class D3D7Present : public D3D7PresentOn, public ::testing::WithParamInterface<const char*> {
protected:
    bool OnOpenGL() const override { return std::string(GetParam()) == "opengl"; }
};
INSTANTIATE_TEST_SUITE_P(Devices, D3D7Present, ::testing::Values("software", "opengl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(D3D7Present, WindowedBltShowsTheBackSurfaceInTheClientArea) {
    ASSERT_NO_FATAL_FAILURE(MakeWindowedPair());

    // The back surface takes the desktop's format: 5-6-5 on a 16-bit screen.
    DDPIXELFORMAT format{};
    back->GetPixelFormat(&format);
    bool sixteen = format.dwRGBBitCount == 16;
    FillPattern(back, sixteen);
    EXPECT_EQ(ShowAndCompare([&] { return BlitToWindow(); }, sixteen, false), "");

    // A colour fill of the primary paints the window, and only the window.
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    Screen screen;
    ASSERT_TRUE(screen.Grab());
    POINT origin = ClientOrigin();
    EXPECT_EQ(screen.At(origin.x + 400, origin.y + 300), 0u);
    EXPECT_EQ(screen.At(origin.x + kWidth - 1, origin.y + kHeight - 1), 0u);
}

class D3D7FullScreen : public D3D7PresentOn, public ::testing::WithParamInterface<std::tuple<const char*, int>> {
protected:
    bool OnOpenGL() const override { return std::string(std::get<0>(GetParam())) == "opengl"; }
};

TEST_P(D3D7FullScreen, FlipShowsTheFrameCentredInTheAskedDepth) {
    const int bits = std::get<1>(GetParam());
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, 0x813), DD_OK);
    EXPECT_EQ(DWORD(GetWindowLongA(window, GWL_STYLE)), WS_POPUP | WS_VISIBLE) << "exclusive mode takes the screen";
    ASSERT_EQ(ddraw->SetDisplayMode(kWidth, kHeight, DWORD(bits), 0, 0), DD_OK);
    ASSERT_EQ(MakeFlipChain(), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, DWORD(kWidth));
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, DWORD(bits)) << "the surfaces follow the asked depth";
    if (bits == 16) {
        EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    }

    bool sixteen = bits == 16;
    // Each attempt draws the pattern anew: a flip leaves the former front buffer behind.
    auto flip = [&] {
        FillPattern(back, sixteen);
        return primary->Flip(nullptr, DDFLIP_WAIT);
    };
    EXPECT_EQ(ShowAndCompare(flip, sixteen, true), "");

    // The buffers traded places: the back buffer holds what was shown before the last flip.
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0x1234;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    ASSERT_EQ(primary->Flip(nullptr, 0), DD_OK);
    ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    uint32_t first = 0;
    std::memcpy(&first, static_cast<uint8_t*>(desc.lpSurface) + 7 * desc.lPitch + 5 * (bits / 8), size_t(bits / 8));
    back->Unlock(nullptr);
    // The OpenGL device keeps no unused byte: X8R8G8B8 reads it back as 0xFF.
    const uint32_t kept = OnOpenGL() && !sixteen ? 0x00FFFFFFu : 0xFFFFFFFFu;
    EXPECT_EQ(first & kept, Pattern(sixteen, 5, 7) & kept);
}

INSTANTIATE_TEST_SUITE_P(
    DevicesAndDepths, D3D7FullScreen,
    ::testing::Combine(::testing::Values("software", "opengl"), ::testing::Values(32, 16)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, int>>& info) {
        return std::string(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param)) + "Bits";
    });

// With frames queued (the default) a frame presented is shown at the next present, or once the
// program asks whether the present is done and the device has drawn it: never before.
class D3D7QueuedPresent : public D3D7PresentOn, public ::testing::WithParamInterface<bool> {
protected:
    bool OnOpenGL() const override { return false; }
};
INSTANTIATE_TEST_SUITE_P(WindowAndFullScreen, D3D7QueuedPresent, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FullScreen" : "Window");
                         });

TEST_P(D3D7QueuedPresent, AFrameShowsAtTheNextPresentOrWhenAskedWhetherItIsDone) {
    d3d7::SetQueuedFrames(2);
    const bool fullScreen = GetParam();
    if (fullScreen) {
        ASSERT_EQ(ddraw->SetCooperativeLevel(window, 0x813), DD_OK);
        ASSERT_EQ(ddraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0), DD_OK);
        ASSERT_EQ(MakeFlipChain(), DD_OK);
    } else {
        ASSERT_NO_FATAL_FAILURE(MakeWindowedPair());
    }
    DDPIXELFORMAT format{};
    back->GetPixelFormat(&format);
    const bool sixteen = format.dwRGBBitCount == 16;
    auto present = [&] { return fullScreen ? primary->Flip(nullptr, DDFLIP_WAIT) : BlitToWindow(); };
    auto done = [&] {
        return fullScreen ? primary->GetFlipStatus(DDGFS_ISFLIPDONE) : primary->GetBltStatus(DDGBS_ISBLTDONE);
    };
    auto waitUntilDone = [&] {
        HRESULT status;
        while ((status = done()) == DDERR_WASSTILLDRAWING) std::this_thread::yield();
        return status;
    };
    auto nothing = [] { return DD_OK; };

    // A black frame first, shown, so that the window is on the screen.
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    ASSERT_EQ(present(), DD_OK);
    ASSERT_EQ(waitUntilDone(), DD_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    PumpMessages();

    FillPattern(back, sixteen);
    ASSERT_EQ(present(), DD_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Screen screen;
    ASSERT_TRUE(screen.Grab());
    const POINT origin = ClientOrigin();
    EXPECT_NE(screen.At(origin.x + 7, origin.y + 5), OnScreen(sixteen, Pattern(sixteen, 7, 5), screen.depth))
        << "the frame was shown before the next present";
    ASSERT_EQ(waitUntilDone(), DD_OK);
    EXPECT_EQ(ShowAndCompare(nothing, sixteen, fullScreen), "");
}

// The engine's recovery: a lost display makes the primary report it, the flip fails, and a flip
// chain made again shows frames as before.
TEST_P(D3D7Present, AfterAForcedLossAFlipChainMadeAgainShowsFrames) {
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, 0x813), DD_OK);
    ASSERT_EQ(ddraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0), DD_OK);
    ASSERT_EQ(MakeFlipChain(), DD_OK);
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DD_OK);

    d3d7::ForceSurfaceLoss(ddraw, true);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(back->Restore(), DDERR_IMPLICITLYCREATED);

    // The window still has the display, so the wait on the cooperative level ends at once.
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DD_OK);
    primary->Release();
    primary = back = nullptr;
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, 0x813), DD_OK);
    ASSERT_EQ(ddraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0), DD_OK);
    ASSERT_EQ(MakeFlipChain(), DD_OK);
    EXPECT_EQ(primary->IsLost(), DD_OK);
    auto flip = [&] {
        FillPattern(back, false);
        return primary->Flip(nullptr, 0);
    };
    EXPECT_EQ(ShowAndCompare(flip, false, true), "");
}

// A real focus change, where the X server lets one happen without a window manager.
TEST_P(D3D7Present, LosingTheFocusInFullScreenLosesTheSurfacesUntilTheFocusIsBack) {
    ASSERT_EQ(ddraw->SetCooperativeLevel(window, 0x813), DD_OK);
    ASSERT_EQ(ddraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0), DD_OK);
    ASSERT_EQ(MakeFlipChain(), DD_OK);
    for (int i = 0; i < 20 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (GetForegroundWindow() != window) GTEST_SKIP() << "the window never got the focus";

    HWND other = CreateWindowExA(0, "QuorrelD3D7Test", "other", WS_VISIBLE | WS_CAPTION, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    for (int i = 0; i < 20 && GetForegroundWindow() != other; ++i) {
        SetForegroundWindow(other);
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bool moved = GetForegroundWindow() == other;
    if (moved) {
        EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(ddraw->TestCooperativeLevel(), DDERR_NOEXCLUSIVEMODE);
        EXPECT_EQ(primary->Restore(), DDERR_NOEXCLUSIVEMODE);
        // Without a window manager, a window mapped again is what takes the focus back.
        ShowWindow(window, SW_HIDE);
        ShowWindow(window, SW_SHOW);
        for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) {
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    DestroyWindow(other);
    if (!moved) GTEST_SKIP() << "the X server kept the focus on the first window";
    ASSERT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DD_OK);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST) << "lost surfaces stay lost until restored";
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(primary->Flip(nullptr, 0), DD_OK);
}

} // namespace
