#include "engine/window/KWindowGL.h"

#include <GL/gl.h>

#include <cstring>

#include "engine/core/Clock.h"
#include "engine/core/ShowMessage.h"
#include "engine/graphic/KGraphicGL.h"
#include "engine/window/DesktopMode.h"
#include "engine/window/FramePacing.h"
#include "engine/window/KEvent.h"
#include "engine/window/SoftwareCursor.h"
#include "engine/window/WindowMessages.h"
#include "platform/shared/Windows.h"

#ifndef GL_TEXTURE_RECTANGLE_ARB
#define GL_TEXTURE_RECTANGLE_ARB 0x84F5
#endif

namespace {

const DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
const DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE;

PFNWGLSWAPINTERVALEXTPROC g_swapInterval = nullptr;
uint32_t g_lastFlip = 0;

// Copies an OpenGL string for the acceleration test: at most 2047 characters, letters A-Z lowered.
void LowerCopy(char (&out)[2048], const char* text) {
    out[0] = '\0';
    if (!text) return;
    std::strncpy(out, text, sizeof(out) - 1);
    out[sizeof(out) - 1] = '\0';
    for (char* c = out; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
    }
}

} // namespace

KWindowGL::KWindowGL() : KWindowGL(false) {}

KWindowGL::KWindowGL(bool depthBuffer) : depthBuffer(depthBuffer) { InitEngine(); }

KWindowGL::~KWindowGL() {
    FreeSoftwareCursor();
    messageCallback = nullptr;
    eventCallback = nullptr;
    ShowSystemCursor();
    wglMakeCurrent(nullptr, nullptr);
    if (renderingContext) wglDeleteContext(renderingContext);
    renderingContext = nullptr;
    if (windowHandle) {
        ReleaseDC(windowHandle, deviceContext);
        DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    // A record never filled belongs to a window that switched no mode: restoring it would undo
    // the mode of another window.
    if (savedDisplayMode.dmSize != 0) ChangeDisplaySettingsA(&savedDisplayMode, CDS_FULLSCREEN);
    quit = true;
}

void KWindowGL::SetDefaultWorldView() { SetWorldView(0, 0, 0, 1, false); }

void KWindowGL::SetWorldView(float x, float y, float angle, float zoom, bool clear) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    if (clear) {
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glLoadIdentity();
    int halfWidth = width / 2;
    int halfHeight = height / 2;
    glTranslatef(float(halfWidth), float(halfHeight), 0);
    glRotatef(angle, 0, 0, 1);
    glScalef(zoom, zoom, 0);
    glTranslatef(float(-halfWidth), float(-halfHeight), 0);
    if (zoom != 0) glTranslatef(x / zoom, y / zoom, 0);
    glDisable(GL_DEPTH_TEST);
}

void KWindowGL::SetClearColor(float red, float green, float blue, float alpha) {
    clearColor[0] = red;
    clearColor[1] = green;
    clearColor[2] = blue;
    clearColor[3] = alpha;
}

bool KWindowGL::CreateGameWindow(int requestedWidth, int requestedHeight, int requestedDepth, bool windowed,
                                 const char* title) {
    if (testWindow) {
        requestedWidth = requestedHeight = 256;
        requestedDepth = -1;
        windowed = true;
    }
    width = int16_t(requestedWidth);
    height = int16_t(requestedHeight);
    depth = int16_t(requestedDepth);
    KGraphicGL::SetScreenSize(width, height, depth);

    DWORD style = kWindowedStyle;
    if (windowed) {
        fullScreen = false;
        if (depth != -1) ChangeDesktopMode(&savedDisplayMode, -1, -1, depth);
    } else {
        fullScreen = true;
        ChangeDesktopMode(&savedDisplayMode, width, height, depth);
        style = kFullScreenStyle;
    }

    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.style = 0;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(160));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(testWindow ? NULL_BRUSH : BLACK_BRUSH));
    windowClass.lpszClassName = title;
    RegisterClassA(&windowClass);

    RECT rect;
    SetRect(&rect, 0, 0, width, height);
    AdjustWindowRect(&rect, style, FALSE);

    hadForeground = false; // a new window
    if (testWindow) {
        windowHandle = CreateWindowExA(0, title, title, WS_POPUP, 30, 30, 256, 256, nullptr, nullptr, instance,
                                       nullptr);
    } else {
        int x = (screenWidth + rect.left - rect.right) / 2;
        int y = (screenHeight + rect.top - rect.bottom) / 2;
        if (fullScreen) x = y = 0;
        windowHandle = CreateWindowExA(0, title, title, style, x, y, rect.right - rect.left,
                                       rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    }
    if (!windowHandle) return false;

    SetWindowLongPtrA(windowHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!testWindow) {
        SetTitle(title);
        ShowWindow(windowHandle, SW_SHOW);
        UpdateWindow(windowHandle);
    }
    InitKeyboard(windowHandle);

    bool ok = CreateGLContext(depth);

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions) {
        // This platform lists the swap control among the window-system extensions.
        if (std::strstr(extensions, "GL_EXT_swap_control") ||
            std::strstr(wglGetExtensionsStringEXT(), "GL_EXT_swap_control"))
            swapControl = true;
        if (std::strstr(extensions, "GL_EXT_texture_rectangle") || std::strstr(extensions, "GL_NV_texture_rectangle"))
            rectangleTextures = true;
    }
    if (swapControl) {
        g_swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
            reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
    }

    KGraphicGL::SetScreenSize(width, height, depth);
    InitKeyboard(windowHandle);
    InitEngine();

    if (!testWindow) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        FlipBackBuffer(true, true);
    }

    created = true;
    accelerated = IsAcceleratedDriver(reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
                                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    InitGLState(width, height);
    glViewport(0, 0, width, height);
    SetDefaultWorldView();
    return ok;
}

bool KWindowGL::IsAcceleratedDriver(const char* vendorString, const char* rendererString) {
    // Without a context there are no strings, and no OpenGL to speak of.
    if (!vendorString || !rendererString || !*vendorString || !*rendererString) return false;
    char vendor[2048];
    char renderer[2048];
    LowerCopy(vendor, vendorString);
    LowerCopy(renderer, rendererString);
    return !std::strstr(vendor, "microsoft corporation") && !std::strstr(renderer, "gdi generic");
}

void KWindowGL::InitGLState(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

bool KWindowGL::CreateGLContext(int colorBits) {
    deviceContext = GetDC(windowHandle);
    if (SetupPixelFormat(deviceContext, colorBits) == 0) {
        ShowMessage("Could not select fixel format", "OpenGl error : video drivers probably missing.");
        return false;
    }
    renderingContext = wglCreateContext(deviceContext);
    if (!renderingContext) {
        ShowMessage("Could not create openGL Context", "OpenGl error");
        return false;
    }
    if (!wglMakeCurrent(deviceContext, renderingContext)) {
        ShowMessage("Could not make  openGL Context", "OpenGl error");
        return false;
    }
    return true;
}

int KWindowGL::SetupPixelFormat(HDC dc, int colorBits) {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DOUBLEBUFFER;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = BYTE(colorBits & 0xFF);
    if (depthBuffer) descriptor.cDepthBits = 16;

    int format = ChoosePixelFormat(dc, &descriptor);
    if (format) {
        SetPixelFormat(dc, format, &descriptor);
        accelerated = true;
        return format;
    }
    accelerated = true;
    descriptor.cDepthBits = 0;
    format = ChoosePixelFormat(dc, &descriptor);
    if (format) {
        SetPixelFormat(dc, format, &descriptor);
        return format;
    }
    ShowMessage("Could not initialize openGL", "Please install your video drivers");
    return 0;
}

void KWindowGL::Terminate() {
    quit = true;
    PostQuitMessage(0);
}

void KWindowGL::PlaceWindow(DWORD style) {
    RECT rect;
    SetRect(&rect, 0, 0, width, height);
    AdjustWindowRect(&rect, style, FALSE);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    SetWindowLongA(windowHandle, GWL_STYLE, LONG(style));
    MoveWindow(windowHandle, (screenWidth + rect.left - rect.right) / 2, (screenHeight + rect.top - rect.bottom) / 2,
               rect.right - rect.left, rect.bottom - rect.top, TRUE);
    UpdateWindow(windowHandle);
}

void KWindowGL::ToggleFullScreen(bool toFullScreen) {
    if (!windowHandle) return;
    if (toFullScreen && !fullScreen) {
        ChangeDesktopMode(&savedDisplayMode, width, height, depth);
        SetWindowLongA(windowHandle, GWL_STYLE, LONG(kFullScreenStyle));
        MoveWindow(windowHandle, 0, 0, width, height, TRUE);
        UpdateWindow(windowHandle);
        fullScreen = true;
    } else if (!toFullScreen && fullScreen) {
        ChangeDisplaySettingsA(&savedDisplayMode, CDS_FULLSCREEN);
        // Twice, as the first move can land before the restored mode has settled.
        PlaceWindow(kWindowedStyle);
        PlaceWindow(kWindowedStyle);
        fullScreen = false;
    }
}

bool KWindowGL::HasFocus() { return GetForegroundWindow() == windowHandle; }

void KWindowGL::SetTitle(const char* text) { SetWindowTextA(windowHandle, text); }

void KWindowGL::FlipBackBuffer(bool waitForFocus, bool resetView) {
    if (softwareCursor) {
        SetDefaultWorldView();
        DrawSoftwareCursor();
    }
    uint32_t frameStart = GetMilliseconds();
    if (frameInterval >= 0 && swapControl && g_swapInterval) g_swapInterval(1);
    if (fadeLevel < 1) DrawFade();
    SwapBuffers(deviceContext);
    if (resetView) SetDefaultWorldView();
    ProcessEvents();

    WaitOutFrameInterval(frameInterval, frameStart, &g_lastFlip);
    if (waitForFocus) WaitForForeground(windowHandle, quit, &hadForeground);
}

bool KWindowGL::ProcessEvents() {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return true;
}

void KWindowGL::DrawFade() {
    SetDefaultWorldView();
    float alpha = 1 - fadeLevel;
    if (alpha < 0) alpha = 0;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_RECTANGLE_ARB);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, alpha);
    glBegin(GL_QUADS);
    glVertex2i(0, height);
    glVertex2i(width, height);
    glVertex2i(width, 0);
    glVertex2i(0, 0);
    glEnd();
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    KGraphicGL::boundTexture = -1;
}

bool KWindowGL::IsQuit() { return quit; }

HWND KWindowGL::GetWindowHandle() { return windowHandle; }

void KWindowGL::FinishFrames() {
    if (created) glFinish();
}

void KWindowGL::SetMaxFrameRate(int framesPerSecond) {
    if (framesPerSecond > 0) {
        frameInterval = 1000 / framesPerSecond;
    } else {
        frameInterval = 0;
        if (framesPerSecond < 0 && swapControl && g_swapInterval) g_swapInterval(0);
    }
}

bool KWindowGL::GetRectangleTextureSupport() { return rectangleTextures; }

bool KWindowGL::TestHardwareAcceleration() {
    if (!created) {
        KWindowGL* test = new KWindowGL();
        test->testWindow = true;
        test->CreateGameWindow(640, 480, 16, true, "qel__gl_test_accel");
        accelerated = test->accelerated;
        test->testWindow = false;
        delete test;
    }
    quit = false;
    return accelerated;
}

void KWindowGL::SetRectangleTextureSupport(bool supported) { rectangleTextures = supported; }

void KWindowGL::SetFadeLevel(float level) { fadeLevel = level; }

int KWindowGL::GetWidth() { return width; }

int KWindowGL::GetHeight() { return height; }

void KWindowGL::RestoreWindow() { ShowWindow(windowHandle, SW_SHOWNORMAL); }

void KWindowGL::MinimizeWindow() { ShowWindow(windowHandle, SW_MINIMIZE); }

void KWindowGL::SetSoftwareCursor(bool on) { softwareCursor = on; }

int KWindowGL::GetVideoMemory() { return -1; }

void KWindowGL::SetMessageCallback(KMessageCallback callback) { messageCallback = callback; }

void KWindowGL::SetEventCallback(KEventCallback callback) { eventCallback = callback; }

LRESULT KWindowGL::WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindowGL* window = reinterpret_cast<KWindowGL*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (window && !PassToCallbacks(window->messageCallback, window->eventCallback, hwnd, message, wParam, lParam))
        return 0;

    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        if (window) window->quit = true;
        return 0;
    case WM_PAINT:
        if (window && !window->HasFocus()) {
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            window->FlipBackBuffer(true, true);
            EndPaint(hwnd, &paint);
        }
        return 0;
    case WM_ACTIVATEAPP:
        if (window && !window->testWindow && window->fullScreen && window->windowHandle) {
            if (wParam == 0) {
                ChangeDisplaySettingsA(&window->savedDisplayMode, CDS_FULLSCREEN);
                ShowWindow(hwnd, SW_MINIMIZE);
            } else {
                ChangeDesktopMode(&window->savedDisplayMode, window->width, window->height, window->depth);
            }
        }
        return 0;
    case WM_MOUSEWHEEL: return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
