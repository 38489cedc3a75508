#include "engine/window/KWindowD3D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/graphic/D3DGraphicContext.h"
#include "engine/graphic/D3DPictureRegistry.h"
#include "engine/window/DesktopMode.h"
#include "engine/window/FramePacing.h"
#include "engine/window/KEvent.h"
#include "engine/window/SoftwareCursor.h"
#include "engine/window/WindowMessages.h"
#include "platform/shared/Windows.h"

namespace {

const char* const kWindowClassName = "QuorrelDirectXWindow";
const DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE;

uint32_t g_lastFlipTime = 0;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

D3DMATRIX Translation(float a, float b, float c) {
    D3DMATRIX m = Identity();
    m._41 = a;
    m._42 = b;
    m._43 = c;
    return m;
}

// Row-vector convention: in Multiply(a, b) the transform a acts first.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    const float(*x)[4] = reinterpret_cast<const float(*)[4]>(&a);
    const float(*y)[4] = reinterpret_cast<const float(*)[4]>(&b);
    D3DMATRIX result{};
    float(*r)[4] = reinterpret_cast<float(*)[4]>(&result);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j] + x[i][3] * y[3][j];
    return result;
}

// One component of a colour as a byte, held to 0..1 first as OpenGL does, so that it never
// spills into its neighbours.
DWORD ColorChannel(float value) {
    if (!(value > 0)) return 0;
    if (value > 1) value = 1;
    return DWORD(int(value * 255));
}

} // namespace

int64_t KWindowD3D::totalVideoMemory = -1;
uint32_t KWindowD3D::displayWaitLimit = 10000;

KWindowD3D::KWindowD3D(bool useDepthBuffer) : useDepthBuffer(useDepthBuffer) {}

KWindowD3D::~KWindowD3D() {
    softwareCursor = false;
    // The arrow's picture holds a texture of this window's DirectDraw: it goes with the window.
    FreeSoftwareCursor();
    ReleaseDirectX();
    fadeLevel = 1.0f;
    directDraw = nullptr;
    primarySurface = backSurface = depthBuffer = nullptr;
    direct3D = nullptr;
    device = nullptr;
    fullScreen = false;
    clearColor = 0;
    messageCallback = nullptr;
    eventCallback = nullptr;
    frameInterval = 0;
    if (IsWindow(windowHandle)) DestroyWindow(windowHandle);
    windowHandle = nullptr;
}

void KWindowD3D::SetDefaultWorldView() { SetWorldView(0, 0, 0, 1, false); }

void KWindowD3D::SetWorldView(float x, float y, float angle, float zoom, bool clear) {
    if (!device) return;
    device->SetRenderTarget(backSurface, 0);
    D3DVIEWPORT7 viewport{0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);

    g_identityWorldView = x == 0 && y == 0 && angle == 0 && zoom == 1;

    if (clear) {
        D3DRECT whole{0, 0, width, height};
        device->Clear(1, &whole, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
        if (useDepthBuffer) {
            D3DMATRIX identity = Identity();
            device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
            device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
            device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
            device->Clear(1, &whole, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            device->Clear(1, &whole, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        }
    }

    D3DMATRIX projection{};
    projection._11 = 2.0f / float(width);
    projection._22 = 2.0f / float(height);
    projection._33 = 1.0f / 200.0f;
    projection._43 = 0.5f;
    projection._44 = 1.0f;
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);

    // World y points up (pictures pass -y), so the top-left pixel is (-w/2, h/2) from the centre.
    float radians = angle * 6.2831854820251465f / 360.0f;
    D3DMATRIX rotation{};
    rotation._11 = std::cos(radians);
    rotation._12 = std::sin(radians);
    rotation._21 = -std::sin(radians);
    rotation._22 = std::cos(radians);
    rotation._33 = 1;
    rotation._44 = 1;
    D3DMATRIX scale{};
    scale._11 = zoom;
    scale._22 = zoom;
    scale._44 = 1;
    D3DMATRIX view = Translation(float(-(width / 2)), float(height / 2), 0);
    view = Multiply(view, rotation);
    view = Multiply(view, scale);
    view = Multiply(view, Translation(x, y, 0));
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
}

void KWindowD3D::SetClearColor(float red, float green, float blue, float alpha) {
    clearColor = (ColorChannel(alpha) << 24) | (ColorChannel(red) << 16) | (ColorChannel(green) << 8) |
                 ColorChannel(blue);
}

bool KWindowD3D::CreateGameWindow(int requestedWidth, int requestedHeight, int requestedDepth, bool windowed,
                                  const char* title) {
    width = int16_t(requestedWidth);
    height = int16_t(requestedHeight);
    depth = int16_t(requestedDepth);
    fullScreen = !windowed;
    return OpenWindow(width, height, depth, title);
}

RECT KWindowD3D::CentredPlacement(DWORD style) {
    RECT rect;
    SetRect(&rect, 0, 0, width, height);
    AdjustWindowRect(&rect, style, FALSE);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int x = (rect.left + screenWidth - rect.right) / 2;
    int y = (rect.top + screenHeight - rect.bottom) / 2;
    return RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
}

bool KWindowD3D::OpenWindow(int, int, int, const char* title) {
    if (depth != -1) ChangeDesktopMode(&savedDisplayMode, -1, -1, depth);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(160));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassA(&windowClass);

    DWORD style = fullScreen ? kFullScreenStyle : kWindowedStyle;
    RECT place = CentredPlacement(style);
    hadForeground = false; // a new window
    windowHandle = CreateWindowExA(0, kWindowClassName, title, style, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance,
                                   nullptr);
    if (!windowHandle) return false;

    SetWindowLongPtrA(windowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(windowHandle, SW_SHOW);
    UpdateWindow(windowHandle);
    InitKeyboard(windowHandle);
    return CreateDirectXContext();
}

void KWindowD3D::Terminate() { quit = true; }

void KWindowD3D::ToggleFullScreen(bool toFullScreen) {
    if (toFullScreen == fullScreen) return;
    fullScreen = toFullScreen;
    if (device) {
        device->EndScene();
        device->Release();
        device = nullptr;
    }
    if (!toFullScreen) {
        if (!IsWindow(windowHandle) || !directDraw) return;
        directDraw->RestoreDisplayMode();
        RECT place = CentredPlacement(kWindowedStyle);
        SetWindowLongA(windowHandle, GWL_STYLE, LONG(kWindowedStyle));
        MoveWindow(windowHandle, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
        UpdateWindow(windowHandle);
        fullScreen = false;
        SetupWindowedSurfaces();
        CreateD3DDevice();
    } else {
        if (!IsWindow(windowHandle)) return;
        SetWindowLongA(windowHandle, GWL_STYLE, LONG(kFullScreenStyle));
        MoveWindow(windowHandle, 0, 0, width, height, TRUE);
        UpdateWindow(windowHandle);
        SetupFullScreenSurfaces();
        fullScreen = true;
        CreateD3DDevice();
    }
}

bool KWindowD3D::HasFocus() { return GetForegroundWindow() == windowHandle; }

void KWindowD3D::SetTitle(const char* text) {
    if (IsWindow(windowHandle)) SetWindowTextA(windowHandle, text);
}

void KWindowD3D::FlipBackBuffer(bool waitForFocus, bool resetView) {
    if (!device) return;
    if (softwareCursor) {
        SetDefaultWorldView();
        DrawSoftwareCursor();
    }
    device->EndScene();
    uint32_t frameStart = GetMilliseconds();

    bool lost = primarySurface && primarySurface->IsLost() == DDERR_SURFACELOST;
    if (!lost && directDraw && directDraw->TestCooperativeLevel() != 0) lost = true;
    if (lost && GetFocus() == windowHandle && !IsQuit()) {
        PostMessageA(windowHandle, WM_ACTIVATE, 0, 0);
        PostMessageA(windowHandle, WM_ACTIVATE, 1, 0);
        SetForegroundWindow(windowHandle);
        SetFocus(windowHandle);
        if (device) {
            device->EndScene();
            device->Release();
            device = nullptr;
        }
        DropDisplaySurfaces();
        CreateDirectXContext();
        RestoreAllPictures();
    }

    if (fadeLevel < 1) DrawFade();

    if (primarySurface) {
        if (fullScreen) {
            primarySurface->Flip(nullptr, frameInterval >= 0 ? DDFLIP_WAIT : 0);
        } else {
            RECT source{0, 0, width, height};
            POINT corner{0, 0};
            ClientToScreen(windowHandle, &corner);
            RECT destination{corner.x, corner.y, corner.x + width, corner.y + height};
            if (frameInterval >= 0) directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
            primarySurface->Blt(&destination, backSurface, &source, DDBLT_WAIT, nullptr);
        }
    }

    if (resetView) SetDefaultWorldView();
    ProcessEvents();

    // A re-creation above that made no device leaves nothing to begin a scene on.
    if (device && (FAILED(device->BeginScene()) || directDraw->TestCooperativeLevel() != 0)) g_deviceLost = true;

    WaitOutFrameInterval(frameInterval, frameStart, &g_lastFlipTime);
    if (waitForFocus) WaitForForeground(windowHandle, quit, &hadForeground);
}

void KWindowD3D::DrawFade() {
    if (!device) return;
    SetDefaultWorldView();
    float alpha = 1 - fadeLevel;
    if (alpha < 0) alpha = 0;
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    D3DCOLOR color = DWORD(int(alpha * 255)) << 24;
    float w = width, h = height;
    D3DLVERTEX vertices[6] = {
        {0, 0, 0, 0, color, 0, 0, 0},   {w, 0, 0, 0, color, 0, 0, 0},  {w, -h, 0, 0, color, 0, 0, 0},
        {w, -h, 0, 0, color, 0, 0, 0},  {0, -h, 0, 0, color, 0, 0, 0}, {0, 0, 0, 0, color, 0, 0, 0},
    };
    device->SetTexture(0, nullptr);
    g_currentTexture = nullptr;
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, vertices, 6, D3DDP_WAIT);
    device->EndScene();
}

bool KWindowD3D::ProcessEvents() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return false;
}

bool KWindowD3D::IsQuit() { return quit; }

HWND KWindowD3D::GetWindowHandle() { return windowHandle; }

void KWindowD3D::FinishFrames() {
    if (!primarySurface) return;
    // A flip chain's last flip, or the last blit into the window, reports when it is shown.
    auto shown = [&] {
        return fullScreen ? primarySurface->GetFlipStatus(DDGFS_ISFLIPDONE)
                          : primarySurface->GetBltStatus(DDGBS_ISBLTDONE);
    };
    while (shown() == DDERR_WASSTILLDRAWING) std::this_thread::yield();
}

void KWindowD3D::SetMaxFrameRate(int framesPerSecond) {
    frameInterval = framesPerSecond > 0 ? 1000 / framesPerSecond : 0;
}

bool KWindowD3D::GetRectangleTextureSupport() { return true; }

bool KWindowD3D::TestHardwareAcceleration() { return true; }

void KWindowD3D::SetRectangleTextureSupport(bool) {}

void KWindowD3D::SetFadeLevel(float level) { fadeLevel = level < 0 ? 0 : level; }

int KWindowD3D::GetWidth() { return width; }

int KWindowD3D::GetHeight() { return height; }

void KWindowD3D::RestoreWindow() { ShowWindow(windowHandle, SW_SHOWNORMAL); }

void KWindowD3D::MinimizeWindow() { ShowWindow(windowHandle, SW_MINIMIZE); }

void KWindowD3D::SetSoftwareCursor(bool on) { softwareCursor = on; }

int KWindowD3D::GetVideoMemory() {
    if (totalVideoMemory < 0) return -1;
    // Kilobytes rounded up, in 64 bits: totals near 4 GiB would wrap in 32.
    return int(std::min<int64_t>((totalVideoMemory + 1023) / 1024, INT_MAX));
}

void KWindowD3D::SetMessageCallback(KMessageCallback callback) { messageCallback = callback; }

void KWindowD3D::SetEventCallback(KEventCallback callback) { eventCallback = callback; }

LRESULT KWindowD3D::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindowD3D* window = reinterpret_cast<KWindowD3D*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (window && !PassToCallbacks(window->messageCallback, window->eventCallback, hwnd, message, wParam, lParam))
        return 0;

    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        if (window) window->quit = true;
        PostQuitMessage(0);
        return 0;
    case WM_MOUSEWHEEL: return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
