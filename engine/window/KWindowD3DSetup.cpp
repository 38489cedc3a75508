// The DirectX window's display and device set-up: DirectDraw, the surfaces of each mode, the
// Z buffer, the Direct3D device and the hand-over to the pictures' graphic context.
#include <cstdio>
#include <cstdlib>

#include "engine/core/Clock.h"
#include "engine/graphic/D3DGraphicContext.h"
#include "engine/window/KWindowD3D.h"
#include "platform/d3d7/DeviceChoice.h"
#include "platform/shared/Windows.h"

namespace {

// The process ends with this status when the display surfaces cannot be made.
const int kNoDirectXStatus = 100;

static_assert(sizeof(DDPIXELFORMAT) == 32, "the Z format search copies 32-byte records");

// The Z format search: the format record handed to the enumeration, and whether it found one.
DDPIXELFORMAT g_zSearchFormat{};
bool g_zFormatFound = false;

void ShowSetupMessage(const char* text) { platform::ShowMessageBox(nullptr, text, nullptr, MB_OK); }

DDSURFACEDESC2 SurfaceDescription(DWORD flags, DWORD caps) {
    DDSURFACEDESC2 description{};
    description.dwSize = sizeof(description);
    description.dwFlags = flags;
    description.ddsCaps.dwCaps = caps;
    return description;
}

int64_t ReportedVideoMemory(IDirectDraw7* directDraw) {
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_VIDEOMEMORY;
    DWORD total = 0;
    DWORD free = 0;
    if (FAILED(directDraw->GetAvailableVidMem(&caps, &total, &free))) return -1;
    return int64_t(total);
}

} // namespace

bool KWindowD3D::CreateDirectXContext() {
    if (fullScreen) {
        if (!SetupFullScreenSurfaces()) {
            ShowSetupMessage("can't create directX context for fullscreen, please reinstall direct X");
            std::exit(kNoDirectXStatus);
        }
    } else if (!SetupWindowedSurfaces()) {
        ShowSetupMessage("can't create directX context, please reinstall direct X");
        std::exit(kNoDirectXStatus);
    }
    return CreateD3DDevice();
}

bool KWindowD3D::MakeDirectDraw() {
    if (directDraw) return true;
    void* object = nullptr;
    if (FAILED(d3d7::CreateDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr))) return false;
    directDraw = static_cast<IDirectDraw7*>(object);
    void* d3d = nullptr;
    if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, &d3d))) return false;
    direct3D = static_cast<IDirect3D7*>(d3d);
    return true;
}

void KWindowD3D::DropDisplaySurfaces() {
    // The window's own back surface first: a flip chain's back buffer goes with its primary.
    if (backSurface && ownsBackSurface) backSurface->Release();
    backSurface = nullptr;
    ownsBackSurface = false;
    if (primarySurface) primarySurface->Release();
    primarySurface = nullptr;
}

bool KWindowD3D::WaitForDisplay() {
    // Messages keep flowing meanwhile, so that the window answers and can be closed; another
    // owner that keeps the display beyond the limit makes the set-up fail.
    uint32_t start = GetMilliseconds();
    while (directDraw->TestCooperativeLevel() != 0) {
        if (uint32_t(GetMilliseconds() - start) >= displayWaitLimit) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(100);
    }
    return true;
}

bool KWindowD3D::SetupFullScreenSurfaces() {
    if (!MakeDirectDraw()) return false;
    DropDisplaySurfaces();
    if (!WaitForDisplay()) return false;
    if (FAILED(directDraw->SetCooperativeLevel(
            windowHandle, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP))) {
        ShowSetupMessage("could not change cooperative level");
        return false;
    }
    if (depth <= 0) depth = 16;
    if (FAILED(directDraw->SetDisplayMode(DWORD(width), DWORD(height), DWORD(depth), 0, 0))) {
        char text[128];
        std::snprintf(text, sizeof(text), "Could not switch screen to %dx%d %d bits", int(width), int(height),
                      int(depth));
        ShowSetupMessage(text);
        return false;
    }
    totalVideoMemory = ReportedVideoMemory(directDraw);

    DDSURFACEDESC2 primary = SurfaceDescription(DDSD_CAPS | DDSD_BACKBUFFERCOUNT,
                                                DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                                    DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    primary.dwBackBufferCount = 1;
    if (FAILED(directDraw->CreateSurface(&primary, &primarySurface, nullptr))) {
        primarySurface = nullptr;
        return false;
    }
    DDSCAPS2 backCaps{};
    backCaps.dwCaps = DDSCAPS_BACKBUFFER;
    if (FAILED(primarySurface->GetAttachedSurface(&backCaps, &backSurface))) {
        backSurface = nullptr;
        return false;
    }
    primarySurface->SetClipper(nullptr);
    backSurface->SetClipper(nullptr);
    ClearSurface(primarySurface);
    ClearSurface(backSurface);
    return true;
}

bool KWindowD3D::SetupWindowedSurfaces() {
    if (!MakeDirectDraw()) return false;
    DropDisplaySurfaces();
    if (!WaitForDisplay()) return false;
    if (FAILED(directDraw->SetCooperativeLevel(windowHandle, DDSCL_NORMAL))) {
        ShowSetupMessage("could not change cooperative level");
        return false;
    }
    totalVideoMemory = ReportedVideoMemory(directDraw);

    DDSURFACEDESC2 primary = SurfaceDescription(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY);
    if (FAILED(directDraw->CreateSurface(&primary, &primarySurface, nullptr))) {
        primarySurface = nullptr;
        ShowSetupMessage("can't create primary surface for window mode");
        return false;
    }
    DDSURFACEDESC2 back = SurfaceDescription(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH,
                                             DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    back.dwWidth = DWORD(width);
    back.dwHeight = DWORD(height);
    if (FAILED(directDraw->CreateSurface(&back, &backSurface, nullptr))) {
        backSurface = nullptr;
        ShowSetupMessage("can't create backbuffer");
        return false;
    }
    ownsBackSurface = true;
    if (useDepthBuffer && !CreateZBuffer()) return false;

    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(directDraw->CreateClipper(0, &clipper, nullptr))) return false;
    clipper->SetHWnd(0, windowHandle);
    primarySurface->SetClipper(clipper);
    clipper->Release();
    ClearSurface(primarySurface);
    ClearSurface(backSurface);
    return true;
}

bool KWindowD3D::CreateZBuffer() {
    if (depthBuffer) {
        depthBuffer->Release();
        depthBuffer = nullptr;
    }
    g_zSearchFormat = DDPIXELFORMAT{};
    g_zSearchFormat.dwSize = sizeof(DDPIXELFORMAT);
    g_zSearchFormat.dwFlags = DDPF_ZBUFFER;
    g_zFormatFound = false;
    bool software = false;
    direct3D->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, ZFormatCallback, &g_zSearchFormat);
    if (!g_zFormatFound) direct3D->EnumZBufferFormats(IID_IDirect3DHALDevice, ZFormatCallback, &g_zSearchFormat);
    if (!g_zFormatFound) {
        direct3D->EnumZBufferFormats(IID_IDirect3DMMXDevice, ZFormatCallback, &g_zSearchFormat);
        software = g_zFormatFound;
    }
    if (!g_zFormatFound) {
        direct3D->EnumZBufferFormats(IID_IDirect3DRGBDevice, ZFormatCallback, &g_zSearchFormat);
        software = g_zFormatFound;
    }

    DDSURFACEDESC2 description =
        SurfaceDescription(DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT,
                           DDSCAPS_ZBUFFER | (software ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY));
    description.dwWidth = DWORD(width);
    description.dwHeight = DWORD(height);
    description.ddpfPixelFormat = g_zSearchFormat;
    if (FAILED(directDraw->CreateSurface(&description, &depthBuffer, nullptr))) {
        depthBuffer = nullptr;
        ShowSetupMessage("can't create Z buffer");
        return false;
    }
    if (backSurface->AddAttachedSurface(depthBuffer) != 0) {
        ShowSetupMessage("can't attach Z buffer");
        return false;
    }
    return true;
}

HRESULT KWindowD3D::ZFormatCallback(DDPIXELFORMAT* offered, void* context) {
    if (!offered || !context) return D3DENUMRET_CANCEL;
    auto* record = static_cast<DDPIXELFORMAT*>(context);
    // Only a plain depth format: one with a stencil or anything else beside is passed over.
    if (offered->dwFlags != record->dwFlags) return D3DENUMRET_OK;
    *record = *offered;
    g_zFormatFound = true;
    return D3DENUMRET_CANCEL;
}

bool KWindowD3D::CreateD3DDevice() {
    if (device) {
        device->EndScene();
        device->Release();
        device = nullptr;
    }
    if (!direct3D) return false;
    // The MMX device is not asked for: the RGB rasteriser is the software device of choice.
    const GUID* const order[] = {&IID_IDirect3DTnLHalDevice, &IID_IDirect3DHALDevice, &IID_IDirect3DRGBDevice};
    for (const GUID* kind : order) {
        if (SUCCEEDED(direct3D->CreateDevice(*kind, backSurface, &device)) && device) break;
        device = nullptr;
    }
    if (!device) return false;
    D3DVIEWPORT7 viewport{0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
    if (FAILED(device->SetViewport(&viewport))) return false;
    SetupGraphicContext(directDraw, direct3D, device, backSurface, width, height);
    return true;
}

void KWindowD3D::ClearSurface(IDirectDrawSurface7* surface) {
    if (!surface) return;
    DDBLTFX effects{};
    effects.dwSize = sizeof(effects);
    effects.dwFillColor = 0;
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

bool KWindowD3D::ReleaseDirectX() {
    if (device) device->Release();
    if (direct3D) direct3D->Release();
    if (depthBuffer) depthBuffer->Release();
    depthBuffer = nullptr;
    if (backSurface && ownsBackSurface) backSurface->Release();
    backSurface = nullptr;
    ownsBackSurface = false;
    if (primarySurface) primarySurface->Release();
    primarySurface = nullptr;
    if (directDraw) directDraw->Release();
    device = nullptr;
    direct3D = nullptr;
    directDraw = nullptr;
    return true;
}
