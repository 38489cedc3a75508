#pragma once
// The DirectX window: DirectDraw 7 surfaces and a Direct3D 7 device rendering into the back
// surface. Full screen takes the display exclusively and flips; a window copies the back
// surface into its client area through a clipper. A lost display is re-made by the next flip
// that runs while the window has the focus.
#include <cstdint>

#include "engine/window/KWindow.h"
#include "platform/shared/DirectDraw.h"
#include "platform/shared/Windows.h"

class KWindowD3D : public KWindow {
public:
    explicit KWindowD3D(bool useDepthBuffer);
    ~KWindowD3D() override;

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

private:
    static LRESULT WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool OpenWindow(int width, int height, int depth, const char* title);
    void DrawFade();
    // The outer size of a window of this style around the client area, centred on the desktop.
    RECT CentredPlacement(DWORD style);

    // Display and device set-up (KWindowD3DSetup.cpp).
    bool CreateDirectXContext();
    bool SetupFullScreenSurfaces();
    bool SetupWindowedSurfaces();
    bool CreateZBuffer();
    static HRESULT ZFormatCallback(DDPIXELFORMAT* offered, void* context);
    bool CreateD3DDevice();
    static void ClearSurface(IDirectDrawSurface7* surface);
    bool ReleaseDirectX();
    bool MakeDirectDraw();
    void DropDisplaySurfaces();
    bool WaitForDisplay();

    DEVMODEA savedDisplayMode{};
    bool softwareCursor = false;
    HWND windowHandle = nullptr;
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primarySurface = nullptr;
    IDirectDrawSurface7* backSurface = nullptr;
    IDirectDrawSurface7* depthBuffer = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
    D3DCOLOR clearColor = 0;
    KMessageCallback messageCallback = nullptr;
    KEventCallback eventCallback = nullptr;

public:
    int32_t frameInterval = 0;

private:
    bool useDepthBuffer;
    float fadeLevel = 1.0f;
    bool fullScreen = false;
    int16_t width = 0;
    int16_t height = 0;
    int16_t depth = 0;
    bool quit = false;
    // Whether the window has been the foreground window: only then does a flip wait for it.
    bool hadForeground = false;
    // The back surface is the window's own off-screen surface, not a flip chain's back buffer.
    // Kept apart from fullScreen, which a toggle changes before the old surfaces are dropped.
    bool ownsBackSurface = false;

    // The total DirectDraw reported for video memory, in bytes; -1 when it reported none.
    static int64_t totalVideoMemory;

    // How long a set-up waits for another owner to give the display back before it gives up,
    // in milliseconds.
    static uint32_t displayWaitLimit;

    // Tests reach the DirectX objects and the set-up steps through this.
    friend class KWindowD3DTestAccess;
};
