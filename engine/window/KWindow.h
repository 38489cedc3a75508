#pragma once
// The engine's display window: one platform window with its rendering surface, a 2D camera,
// frame pacing, a fade, a software cursor and the application's two message callbacks.
#include "platform/shared/Types.h"

struct KEvent;

// The two application callbacks run on the window's thread, inside FlipBackBuffer or
// ProcessEvents. The raw one sees each window message first (the platform's message numbers);
// returning false swallows it. The event callback then sees it as a KEvent (KEvent.h), also
// for messages that are no event (type KEventNone); returning false keeps the window's own
// handling (closing, for one) from seeing it.
typedef bool (*KMessageCallback)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef bool (*KEventCallback)(KEvent* event);

// The back end chosen by CreateKWindow; pictures follow it. Non-zero is OpenGL.
extern int g_useOpenGL;

// Use: CreateKWindow, optionally SetMaxFrameRate, CreateGameWindow, the callbacks; then each
// frame SetWorldView, drawing with KGraphic pictures, FlipBackBuffer; stop when IsQuit. Delete
// every picture before the window. Everything runs on the thread that made the window.
class KWindow {
public:
    // The 2D camera for what is drawn next: the screen in pixels, origin top-left, turned by
    // angle degrees and zoomed about the screen's centre, shifted x pixels right and y up. With
    // clear (exactly true) the back buffer is first cleared to the clear colour.
    virtual void SetDefaultWorldView() = 0; // SetWorldView(0, 0, 0, 1, false)
    virtual void SetWorldView(float x, float y, float angle, float zoom, bool clear) = 0;
    virtual void SetClearColor(float red, float green, float blue, float alpha) = 0;
    virtual ~KWindow() {}
    // Opens the window (windowed, or full screen in that display mode) with its rendering
    // surface; depth -1 leaves the colour depth to the back end. False when it cannot.
    virtual bool CreateGameWindow(int width, int height, int depth, bool windowed, const char* title) = 0;
    // Makes IsQuit true.
    virtual void Terminate() = 0;
    virtual void ToggleFullScreen(bool fullScreen) = 0;
    virtual bool HasFocus() = 0;
    virtual void SetTitle(const char* text) = 0;
    // Shows the frame, paces it (SetMaxFrameRate) and handles the window's messages, calling the
    // callbacks. waitForFocus: while the window is not in front, keep waiting for it. resetView
    // (exactly true): back to the default world view.
    virtual void FlipBackBuffer(bool waitForFocus, bool resetView) = 0;
    // Returns once every frame flipped so far is drawn and on the screen: a driver may still be
    // drawing the last ones when FlipBackBuffer returns.
    virtual void FinishFrames() = 0;
    // Handles pending window messages without showing a frame.
    virtual bool ProcessEvents() = 0;
    // True once the window was closed or Terminate was called.
    virtual bool IsQuit() = 0;
    virtual HWND GetWindowHandle() = 0;
    // At most this many frames a second (0: no cap); FlipBackBuffer waits out the rest.
    virtual void SetMaxFrameRate(int framesPerSecond) = 0;
    virtual bool GetRectangleTextureSupport() = 0;
    // OpenGL: false on a driver known to be unaccelerated (GDI Generic, the Direct3D wrapper).
    // DirectX: true.
    virtual bool TestHardwareAcceleration() = 0;
    virtual void SetRectangleTextureSupport(bool supported) = 0;
    // 1 no fade, 0 black: each flip darkens the frame by 1 - level.
    virtual void SetFadeLevel(float level) = 0;
    // The size given to CreateGameWindow.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual void RestoreWindow() = 0;
    virtual void MinimizeWindow() = 0;
    // Draws the engine's own arrow at the mouse on every flip.
    virtual void SetSoftwareCursor(bool on) = 0;
    // Kilobytes of video memory, or -1 when unknown.
    virtual int GetVideoMemory() = 0;
    // Null removes a callback.
    virtual void SetMessageCallback(KMessageCallback callback) = 0;
    virtual void SetEventCallback(KEventCallback callback) = 0;
};

// Records the back end (non-zero useOpenGL: OpenGL, else DirectX) and builds its window, not yet
// shown; depthBuffer asks for a depth buffer. The caller owns the result.
KWindow* CreateKWindow(int useOpenGL, int depthBuffer);
