// Our software DirectDraw 7 / Direct3D 7 device as a Windows program uses it: a window, the
// surfaces and device the DirectX back end sets up, an alpha-blended quad, and what GDI then
// sees in the window and in the surface's device context. Also the device choice beside the
// system's DirectDraw.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/TestHooks.h"

namespace {

const int kWidth = 96;
const int kHeight = 64;
const D3DCOLOR kClear = 0x00336699;
const D3DCOLOR kQuad = 0x80FF0000;
// The quad's colour over the clear colour, as Direct3D's blend of source alpha gives it.
const COLORREF kBlended = RGB(0x99, 0x33, 0x4C);

HWND MakeWindow(DWORD style, int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "QuorrelDeviceTest";
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        registered = RegisterClassA(&windowClass) != 0;
    }
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowExA(0, "QuorrelDeviceTest", "Quorrel device test", style, 40, 40,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

DDSURFACEDESC2 Description(DWORD flags, DWORD caps) {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof(description);
    description.dwFlags = flags;
    description.ddsCaps.dwCaps = caps;
    return description;
}

// Clears the target and draws the half-transparent quad over the middle of it.
void DrawQuad(IDirect3DDevice7* device, int width, int height) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    const float left = float(width) / 4, right = float(width) * 3 / 4;
    const float top = float(height) / 4, bottom = float(height) * 3 / 4;
    D3DTLVERTEX quad[4] = {};
    const float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        quad[i].sx = corners[i][0];
        quad[i].sy = corners[i][1];
        quad[i].rhw = 1.0f;
        quad[i].color = kQuad;
    }
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
}

COLORREF WindowPixel(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return pixel;
}

// The objects of a DirectX window, released in the order the engine releases them.
struct Display {
    IDirectDraw7* directDraw = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;
    bool ownsBack = false;
    IDirect3DDevice7* device = nullptr;
    HWND window = nullptr;

    ~Display() {
        if (device) device->Release();
        if (back && ownsBack) back->Release();
        if (primary) primary->Release();
        if (direct3D) direct3D->Release();
        if (directDraw) {
            directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
            directDraw->Release();
        }
        if (window) DestroyWindow(window);
        PumpMessages();
    }

    void Create() {
        void* object = nullptr;
        ASSERT_EQ(d3d7::CreateSoftwareDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        directDraw = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
        direct3D = static_cast<IDirect3D7*>(object);
    }

    void MakeDevice(int width, int height) {
        ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DRGBDevice, back, &device), D3D_OK);
        D3DVIEWPORT7 viewport{0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    }
};

TEST(SoftwareDeviceGdi, AWindowedFrameAppearsInTheWindowAndInTheSurfacesDeviceContext) {
    Display display;
    display.window = MakeWindow(WS_OVERLAPPEDWINDOW, kWidth, kHeight);
    ASSERT_NE(display.window, nullptr);
    PumpMessages();
    ASSERT_NO_FATAL_FAILURE(display.Create());
    IDirectDraw7* directDraw = display.directDraw;
    ASSERT_EQ(directDraw->SetCooperativeLevel(display.window, DDSCL_NORMAL), DD_OK);

    DDSURFACEDESC2 primary = Description(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY);
    ASSERT_EQ(directDraw->CreateSurface(&primary, &display.primary, nullptr), DD_OK);
    DDSURFACEDESC2 back = Description(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT,
                                      DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    back.dwWidth = kWidth;
    back.dwHeight = kHeight;
    ASSERT_EQ(directDraw->CreateSurface(&back, &display.back, nullptr), DD_OK);
    display.ownsBack = true;
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    clipper->SetHWnd(0, display.window);
    display.primary->SetClipper(clipper);
    clipper->Release();
    ASSERT_NO_FATAL_FAILURE(display.MakeDevice(kWidth, kHeight));
    ASSERT_NO_FATAL_FAILURE(DrawQuad(display.device, kWidth, kHeight));

    // The frame goes to the client area as the engine sends it: a blit to the primary at the
    // client area's place on the screen.
    POINT corner{0, 0};
    ClientToScreen(display.window, &corner);
    RECT onScreen{corner.x, corner.y, corner.x + kWidth, corner.y + kHeight};
    ASSERT_EQ(display.primary->Blt(&onScreen, display.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // With frames queued the frame shows at the next present, or once the program asks whether
    // the blit is done and it is.
    HRESULT status;
    while ((status = display.primary->GetBltStatus(DDGBS_ISBLTDONE)) == DDERR_WASSTILLDRAWING) Sleep(1);
    ASSERT_EQ(status, DD_OK);
    EXPECT_EQ(WindowPixel(display.window, kWidth / 2, kHeight / 2), kBlended);
    EXPECT_EQ(WindowPixel(display.window, 2, 2), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(WindowPixel(display.window, kWidth - 1, kHeight - 1), RGB(0x33, 0x66, 0x99));

    // The system's GetPixel reads the surface through its device context; what GDI draws there
    // goes back into the surface, beside the pixels it left alone.
    HDC dc = nullptr;
    ASSERT_EQ(display.back->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetPixel(dc, kWidth / 2, kHeight / 2), kBlended);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x33, 0x66, 0x99));
    HDC second = nullptr;
    EXPECT_EQ(display.back->GetDC(&second), DDERR_DCALREADYCREATED);
    SetPixel(dc, 3, 1, RGB(0x01, 0x02, 0x03));
    ASSERT_EQ(display.back->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(display.back->ReleaseDC(dc), DDERR_NODC);

    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    ASSERT_EQ(display.back->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 32u) << "the 24-bit desktop gives 32-bit surfaces";
    auto pixel = [&](int x, int y) {
        return static_cast<const uint32_t*>(locked.lpSurface)[size_t(y) * (locked.lPitch / 4) + size_t(x)] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(3, 1), 0x010203u);
    EXPECT_EQ(pixel(2, 1), 0x336699u);
    EXPECT_EQ(pixel(kWidth / 2, kHeight / 2), 0x99334Cu);
    display.back->Unlock(nullptr);
}

TEST(SoftwareDeviceGdi, FullScreenCoversTheScreenAndShowsTheFlippedFrame) {
    Display display;
    display.window = MakeWindow(WS_POPUP, 200, 150);
    ASSERT_NE(display.window, nullptr);
    PumpMessages();
    ASSERT_NO_FATAL_FAILURE(display.Create());
    IDirectDraw7* directDraw = display.directDraw;
    ASSERT_EQ(directDraw->SetCooperativeLevel(display.window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT),
              DD_OK);
    const int width = 640, height = 480;
    ASSERT_EQ(directDraw->SetDisplayMode(width, height, 32, 0, 0), DD_OK);
    PumpMessages();

    DDSURFACEDESC2 primary = Description(DDSD_CAPS | DDSD_BACKBUFFERCOUNT, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP |
                                                                               DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE |
                                                                               DDSCAPS_VIDEOMEMORY);
    primary.dwBackBufferCount = 1;
    ASSERT_EQ(directDraw->CreateSurface(&primary, &display.primary, nullptr), DD_OK);
    DDSCAPS2 backCaps{};
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    ASSERT_EQ(display.primary->GetAttachedSurface(&backCaps, &display.back), DD_OK);
    ASSERT_NO_FATAL_FAILURE(display.MakeDevice(width, height));
    ASSERT_NO_FATAL_FAILURE(DrawQuad(display.device, width, height));
    ASSERT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // With frames queued the frame shows at the next flip, or once the program asks whether the
    // flip is done and it is.
    HRESULT status;
    while ((status = display.primary->GetFlipStatus(DDGFS_ISFLIPDONE)) == DDERR_WASSTILLDRAWING) Sleep(1);
    ASSERT_EQ(status, DD_OK);

    // The window covers the screen (switched to the mode when the display can, else the
    // picture is centred in a black border).
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    RECT client{};
    GetClientRect(display.window, &client);
    EXPECT_EQ(client.right, screenWidth);
    EXPECT_EQ(client.bottom, screenHeight);
    const int left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
    EXPECT_EQ(WindowPixel(display.window, left + width / 2, top + height / 2), kBlended);
    EXPECT_EQ(WindowPixel(display.window, left + 2, top + 2), RGB(0x33, 0x66, 0x99));
    if (left > 0) {
        EXPECT_EQ(WindowPixel(display.window, left - 1, top), RGB(0, 0, 0));
    }
    if (top > 0) {
        EXPECT_EQ(WindowPixel(display.window, left, top - 1), RGB(0, 0, 0));
    }

    // Another application taking the activation takes the display: the surfaces are lost and
    // the window minimised until the window is active again, shown over the screen as before,
    // and restores them.
    SendMessageA(display.window, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_EQ(display.primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(display.primary->Restore(), DDERR_NOEXCLUSIVEMODE);
    EXPECT_TRUE(IsIconic(display.window));
    SendMessageA(display.window, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_FALSE(IsIconic(display.window));
    GetClientRect(display.window, &client);
    EXPECT_EQ(client.right, screenWidth);
    EXPECT_EQ(client.bottom, screenHeight);
    EXPECT_EQ(directDraw->TestCooperativeLevel(), DD_OK);
    EXPECT_EQ(display.primary->Restore(), DD_OK);
    EXPECT_EQ(display.primary->IsLost(), DD_OK);
}

// A program that waits in GetMessage for its window to be in the foreground again (the engine
// does, while another program has the focus) goes on as soon as it is: activation comes as sent
// messages, for which GetMessage does not return, so the device wakes the loop. Another thread's
// window holds the foreground meanwhile, as another program's would.
TEST(SoftwareDeviceGdi, ComingBackToTheForegroundWakesTheWaitingLoop) {
    Display display;
    display.window = MakeWindow(WS_OVERLAPPEDWINDOW, kWidth, kHeight);
    ASSERT_NE(display.window, nullptr);
    ASSERT_NO_FATAL_FAILURE(display.Create());
    ASSERT_EQ(display.directDraw->SetCooperativeLevel(display.window, DDSCL_NORMAL), DD_OK);
    SetForegroundWindow(display.window);
    PumpMessages();

    const DWORD waiter = GetCurrentThreadId();
    HANDLE away = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> stuck{false};
    std::thread other([&] {
        HWND window = MakeWindow(WS_OVERLAPPEDWINDOW, 60, 40);
        SetForegroundWindow(window);
        PumpMessages();
        SetEvent(away);
        Sleep(300); // the waiter is asleep in GetMessage by now
        SetForegroundWindow(display.window);
        // A loop still asleep 3 s later is woken by a message of the test's, and the test fails.
        if (WaitForSingleObject(done, 3000) == WAIT_TIMEOUT) {
            stuck = true;
            PostThreadMessageA(waiter, WM_USER, 0, 0);
        }
        DestroyWindow(window);
    });
    ASSERT_EQ(WaitForSingleObject(away, 5000), WAIT_OBJECT_0);
    PumpMessages();
    EXPECT_NE(GetForegroundWindow(), display.window);
    MSG message;
    while (GetForegroundWindow() != display.window && !stuck && GetMessageA(&message, nullptr, 0, 0))
        DispatchMessageA(&message);
    SetEvent(done);
    other.join();
    CloseHandle(away);
    CloseHandle(done);
    EXPECT_FALSE(stuck) << "the loop slept on after its window came back to the foreground";
    EXPECT_EQ(GetForegroundWindow(), display.window);
}

// Which DirectDraw the engine gets: the system's (here Wine's) or ours, and the test hooks work
// only on ours.
TEST(SoftwareDeviceGdi, TheDeviceChoiceGivesTheSystemsOrOurDirectDraw) {
    const d3d7::DirectXDevice before = d3d7::ChosenDirectXDevice();
    for (d3d7::DirectXDevice choice : {d3d7::DirectXDevice::System, d3d7::DirectXDevice::Software}) {
        ASSERT_TRUE(d3d7::SetDirectXDevice(choice));
        EXPECT_EQ(d3d7::ChosenDirectXDevice(), choice);
        void* object = nullptr;
        ASSERT_EQ(d3d7::CreateDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        auto* directDraw = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        EXPECT_EQ(d3d7::ForceSurfaceLoss(directDraw, false), choice == d3d7::DirectXDevice::Software)
            << d3d7::DirectXDeviceName(choice);
        directDraw->Release();
    }
    d3d7::SetDirectXDevice(before);
}

} // namespace
