#pragma once
// What tests of the DirectX window reach inside it: its DirectX objects and its set-up steps.
#include "engine/window/KWindowD3D.h"

class KWindowD3DTestAccess {
public:
    explicit KWindowD3DTestAccess(KWindowD3D* window) : window(window) {}

    IDirectDraw7*& DirectDraw() { return window->directDraw; }
    IDirect3D7*& Direct3D() { return window->direct3D; }
    IDirect3DDevice7*& Device() { return window->device; }
    IDirectDrawSurface7*& Primary() { return window->primarySurface; }
    IDirectDrawSurface7*& Back() { return window->backSurface; }
    IDirectDrawSurface7*& DepthBuffer() { return window->depthBuffer; }
    D3DCOLOR ClearColor() const { return window->clearColor; }
    float FadeLevel() const { return window->fadeLevel; }
    bool FullScreen() const { return window->fullScreen; }
    int Depth() const { return window->depth; }

    // A window of this size and mode that has no platform window: set-ups then work on memory.
    void Configure(int width, int height, int depth, bool fullScreen) {
        window->width = int16_t(width);
        window->height = int16_t(height);
        window->depth = int16_t(depth);
        window->fullScreen = fullScreen;
    }

    // How long a set-up waits for another owner to give the display back, in milliseconds.
    void SetDisplayWaitLimit(uint32_t milliseconds) { KWindowD3D::displayWaitLimit = milliseconds; }

    bool CreateDirectXContext() { return window->CreateDirectXContext(); }
    bool SetupWindowedSurfaces() { return window->SetupWindowedSurfaces(); }
    bool SetupFullScreenSurfaces() { return window->SetupFullScreenSurfaces(); }
    bool CreateZBuffer() { return window->CreateZBuffer(); }
    bool CreateD3DDevice() { return window->CreateD3DDevice(); }
    bool ReleaseDirectX() { return window->ReleaseDirectX(); }
    static HRESULT ZFormatCallback(DDPIXELFORMAT* offered, void* context) {
        return KWindowD3D::ZFormatCallback(offered, context);
    }
    static void ClearSurface(IDirectDrawSurface7* surface) { KWindowD3D::ClearSurface(surface); }

private:
    KWindowD3D* window;
};
