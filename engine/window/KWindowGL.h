#pragma once
// The OpenGL window: a double-buffered OpenGL context in a platform window, full screen by
// switching the display mode, frame pacing with the swap interval, a fade and the acceleration test.
#include <cstdint>

#include "engine/window/KWindow.h"
#include "platform/shared/Wgl.h"
#include "platform/shared/Windows.h"

class KWindowGL : public KWindow {
public:
    KWindowGL();
    explicit KWindowGL(bool depthBuffer);
    ~KWindowGL() override;

    void SetDefaultWorldView() override;
    void SetWorldView(float x, float y, float angle, float zoom, bool clear) override;
    void SetClearColor(float red, float green, float blue, float alpha) override;
    bool CreateGameWindow(int width, int height, int depth, bool windowed, const char* title) override;
    void Terminate() override;
    void ToggleFullScreen(bool fullScreen) override;
    bool HasFocus() override;
    void SetTitle(const char* text) override;
    void FlipBackBuffer(bool waitForFocus, bool resetView) override;
    bool ProcessEvents() override;
    bool IsQuit() override;
    HWND GetWindowHandle() override;
    void SetMaxFrameRate(int framesPerSecond) override;
    void FinishFrames() override;
    bool GetRectangleTextureSupport() override;
    bool TestHardwareAcceleration() override;
    void SetRectangleTextureSupport(bool supported) override;
    void SetFadeLevel(float level) override;
    int GetWidth() override;
    int GetHeight() override;
    void RestoreWindow() override;
    void MinimizeWindow() override;
    void SetSoftwareCursor(bool on) override;
    int GetVideoMemory() override;
    void SetMessageCallback(KMessageCallback callback) override;
    void SetEventCallback(KEventCallback callback) override;

    // The OpenGL state every new window starts drawing with.
    static void InitGLState(int width, int height);

    // False for the system's software renderer, told by its vendor and renderer strings
    // in any letter case, and when there are no strings at all.
    static bool IsAcceleratedDriver(const char* vendor, const char* renderer);

private:
    static LRESULT WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateGLContext(int colorBits);
    int SetupPixelFormat(HDC deviceContext, int colorBits);
    void DrawFade();
    void PlaceWindow(DWORD style);

    float clearColor[4] = {0, 0, 0, 0};
    DEVMODEA savedDisplayMode{};
    HGLRC renderingContext = nullptr;
    HDC deviceContext = nullptr;
    HWND windowHandle = nullptr;
    KMessageCallback messageCallback = nullptr;
    KEventCallback eventCallback = nullptr;
    bool testWindow = false;
    bool created = false;
    bool swapControl = false;
    bool fullScreen = false;
    int16_t width = 0;
    int16_t height = 0;
    int16_t depth = 0;

public:
    int32_t frameInterval = 0;

private:
    bool rectangleTextures = false;
    bool accelerated = false;
    bool depthBuffer = false;
    float fadeLevel = 1.0f;
    bool quit = false;
    // Whether the window has been the foreground window: only then does a flip wait for it.
    bool hadForeground = false;
    bool softwareCursor = false;
};
