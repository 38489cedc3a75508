#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/d3d7/Objects.h"
#include "platform/d3d7/PixelFormats.h"
#include "platform/d3d7/TestHooks.h"
#include "platform/shared/Windows.h"

namespace d3d7 {

int g_liveObjects = 0;

namespace {

// The one DirectDraw object that holds the display exclusively, if any.
DirectDrawObject* g_exclusiveOwner = nullptr;
bool g_reportVideoMemory = false;
DWORD g_videoMemory = 0;

// Surfaces larger than this are refused rather than allocated.
const DWORD kMaxSurfaceSide = 16384;

bool SizeOk(DWORD size) { return size == sizeof(DDSURFACEDESC2) || size == DDSURFACEDESC2_SIZE32; }

} // namespace

bool ForceSurfaceLoss(IDirectDraw7* directDraw, bool includeTextures) {
    void* ours = nullptr;
    if (!directDraw || FAILED(directDraw->QueryInterface(IID_SoftwareDirectDraw, &ours)) || !ours) return false;
    auto* object = static_cast<DirectDrawObject*>(ours);
    object->ForceLoss(includeTextures);
    object->Release();
    return true;
}

void SetReportedVideoMemory(bool report, DWORD total) {
    g_reportVideoMemory = report;
    g_videoMemory = total;
}

int LiveObjectCount() { return g_liveObjects; }

DirectDrawObject::~DirectDrawObject() {
    FlushPending();
    LeaveExclusive();
    StopFocusWatch(this);
    // Surfaces and Direct3D hold a reference on this object, so none is left here.
}

HRESULT DirectDrawObject::QueryInterface(REFIID iid, void** object) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDirectDraw7) {
        AddRef();
        *object = static_cast<IDirectDraw7*>(this);
        return DD_OK;
    }
    if (iid == IID_SoftwareDirectDraw) {
        AddRef();
        *object = this;
        return DD_OK;
    }
    if (iid == IID_IDirect3D7) {
        if (direct3D_) {
            direct3D_->AddRef();
        } else {
            direct3D_ = new Direct3DObject(this);
        }
        *object = static_cast<IDirect3D7*>(direct3D_);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT DirectDrawObject::CreateClipper(DWORD, IDirectDrawClipper** clipper, IUnknown* outer) {
    if (!clipper) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    *clipper = new Clipper;
    return DD_OK;
}

PixelFormat DirectDrawObject::DisplayFormat() const {
    if (modeSet_) return modeBits_ == 16 ? PixelFormat::R5G6B5 : PixelFormat::X8R8G8B8;
    // Without a display to ask, 32 bits.
    return DesktopBits() == 16 ? PixelFormat::R5G6B5 : PixelFormat::X8R8G8B8;
}

void DirectDrawObject::DisplaySize(int* width, int* height) const {
    if (modeSet_) {
        *width = modeWidth_;
        *height = modeHeight_;
        return;
    }
    if (DesktopSize(width, height)) return;
    *width = 1024;
    *height = 768;
}

HRESULT DirectDrawObject::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || !SizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    if (outer) return CLASS_E_NOAGGREGATION;

    DDSCAPS2 caps{};
    if (desc->dwFlags & DDSD_CAPS) caps = desc->ddsCaps;
    if (!(caps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER)))
        caps.dwCaps |= DDSCAPS_OFFSCREENPLAIN;
    bool sized = (desc->dwFlags & DDSD_WIDTH) && (desc->dwFlags & DDSD_HEIGHT);
    bool formatGiven = (desc->dwFlags & DDSD_PIXELFORMAT) != 0;
    if ((caps.dwCaps & DDSCAPS_SYSTEMMEMORY) && (caps.dwCaps & DDSCAPS_VIDEOMEMORY)) return DDERR_INVALIDCAPS;
    if (!(caps.dwCaps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))) caps.dwCaps |= DDSCAPS_VIDEOMEMORY;

    Surface* surface = nullptr;
    if (caps.dwCaps & DDSCAPS_PRIMARYSURFACE) {
        if (!levelSet_) return DDERR_NOCOOPERATIVELEVELSET;
        if (sized || formatGiven) return DDERR_INVALIDPARAMS;
        if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        bool chain = (caps.dwCaps & DDSCAPS_FLIP) != 0;
        if (chain) {
            if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
            if (!(caps.dwCaps & DDSCAPS_COMPLEX) || !(desc->dwFlags & DDSD_BACKBUFFERCOUNT)) return DDERR_INVALIDCAPS;
            if (desc->dwBackBufferCount != 1) return DDERR_UNSUPPORTED;
        }
        int width = 0, height = 0;
        DisplaySize(&width, &height);
        caps.dwCaps |= DDSCAPS_VISIBLE | (chain ? DDSCAPS_FRONTBUFFER : 0);
        surface = new Surface(this, SurfaceKind::Primary, caps, width, height, DisplayFormat(), false);
        // A windowed primary is the screen itself, which this layer does not keep in memory:
        // what is copied to it goes straight to the window.
        if (chain) {
            if (!surface->Allocate()) {
                surface->Release();
                return DDERR_OUTOFMEMORY;
            }
            DDSCAPS2 backCaps = desc->ddsCaps;
            backCaps.dwCaps = (caps.dwCaps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE)) |
                              DDSCAPS_BACKBUFFER;
            auto* back = new Surface(this, SurfaceKind::BackBuffer, backCaps, width, height, DisplayFormat(), false);
            if (!back->Allocate()) {
                back->Release();
                surface->Release();
                return DDERR_OUTOFMEMORY;
            }
            surface->backBuffer_ = back;
            back->chainFront_ = surface;
        }
        primary_ = surface;
    } else if (caps.dwCaps & DDSCAPS_ZBUFFER) {
        if (!sized || !formatGiven) return DDERR_INVALIDPARAMS;
        if (!IsZ16(desc->ddpfPixelFormat)) return DDERR_INVALIDPIXELFORMAT;
        if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSurfaceSide ||
            desc->dwHeight > kMaxSurfaceSide)
            return DDERR_INVALIDPARAMS;
        surface = new Surface(this, SurfaceKind::ZBuffer, caps, int(desc->dwWidth), int(desc->dwHeight),
                              PixelFormat::R5G6B5, true);
    } else {
        if (!sized) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSurfaceSide ||
            desc->dwHeight > kMaxSurfaceSide)
            return DDERR_INVALIDPARAMS;
        PixelFormat format = DisplayFormat();
        if (formatGiven && !MatchFormat(desc->ddpfPixelFormat, &format)) return DDERR_INVALIDPIXELFORMAT;
        bool texture = (caps.dwCaps & DDSCAPS_TEXTURE) != 0;
        // Only the two display formats can be drawn into.
        if ((caps.dwCaps & DDSCAPS_3DDEVICE) && format != PixelFormat::R5G6B5 && format != PixelFormat::X8R8G8B8)
            return DDERR_INVALIDPIXELFORMAT;
        if ((caps.dwCaps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) && !texture)
            return DDERR_INVALIDCAPS;
        surface = new Surface(this, texture ? SurfaceKind::Texture : SurfaceKind::Plain, caps, int(desc->dwWidth),
                              int(desc->dwHeight), format, false);
    }
    if (!surface->HasMemory() && surface->Kind() != SurfaceKind::Primary && !surface->Allocate()) {
        surface->Release();
        return DDERR_OUTOFMEMORY;
    }
    *out = surface;
    return DD_OK;
}

void DirectDrawObject::Unregister(Surface* surface) {
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

HRESULT DirectDrawObject::GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) {
    if (!caps) return DDERR_INVALIDPARAMS;
    if (!g_reportVideoMemory) return DDERR_NODIRECTDRAWHW;
    if (total) *total = g_videoMemory;
    if (free) *free = g_videoMemory;
    return DD_OK;
}

HRESULT DirectDrawObject::GetDisplayMode(DDSURFACEDESC2* desc) {
    if (!desc || !SizeOk(desc->dwSize)) return DDERR_INVALIDPARAMS;
    DWORD size = desc->dwSize;
    *desc = DDSURFACEDESC2{};
    desc->dwSize = size;
    int width = 0, height = 0;
    DisplaySize(&width, &height);
    PixelFormat format = DisplayFormat();
    desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(width);
    desc->dwHeight = DWORD(height);
    desc->lPitch = LONG(width * BytesPerPixel(format));
    desc->ddpfPixelFormat = DescribeFormat(format);
    return DD_OK;
}

HRESULT DirectDrawObject::RestoreAllSurfaces() {
    FlushPending();
    if (DisplayAway()) return DDERR_NOEXCLUSIVEMODE;
    std::vector<Surface*> all = surfaces_;
    for (Surface* surface : all) {
        if (surface->Kind() == SurfaceKind::BackBuffer) continue; // restored with its primary
        HRESULT result = surface->Restore();
        if (FAILED(result)) return result;
    }
    return DD_OK;
}

HRESULT DirectDrawObject::RestoreDisplayMode() {
    if (modeSet_ && switchedDesktop_) ChangeDisplaySettingsA(nullptr, 0);
    bool changed = modeSet_;
    modeSet_ = false;
    switchedDesktop_ = false;
    if (changed) {
        ++modeSerial_;
        LoseSurfaces(false);
    }
    return DD_OK;
}

void DirectDrawObject::FocusChanged(void* self, bool focused) {
    auto* ddraw = static_cast<DirectDrawObject*>(self);
    if (!ddraw->exclusive_) return;
    if (!focused) {
        // Another application has the display: the video memory is gone, and the desktop gets
        // its own mode back until the window returns (SetDisplayMode switches again then).
        if (ddraw->active_) ddraw->LoseSurfaces(false);
        if (ddraw->active_ && IsWindow(ddraw->window_)) StepAside(ddraw->window_, ddraw->modeSet_ && ddraw->switchedDesktop_);
        ddraw->active_ = false;
    } else {
        if (!ddraw->active_ && IsWindow(ddraw->window_)) ComeBack(ddraw->window_);
        ddraw->active_ = true;
    }
}

void DirectDrawObject::LeaveExclusive() {
    if (!exclusive_) return;
    RestoreDisplayMode();
    StopFocusWatch(this);
    if (window_) EndFullScreen(window_);
    if (g_exclusiveOwner == this) g_exclusiveOwner = nullptr;
    exclusive_ = false;
    active_ = true;
}

HRESULT DirectDrawObject::SetCooperativeLevel(HWND window, DWORD flags) {
    bool normal = (flags & DDSCL_NORMAL) != 0;
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    if (normal == (exclusive || fullScreen) || exclusive != fullScreen) return DDERR_INVALIDPARAMS;
    if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    if (normal) {
        LeaveExclusive();
        StopFocusWatch(this);
        if (window) StartFocusWatch(window, &DirectDrawObject::FocusChanged, this);
        window_ = window;
        levelSet_ = true;
        return DD_OK;
    }
    if (!window) return DDERR_INVALIDPARAMS;
    if (g_exclusiveOwner && g_exclusiveOwner != this) return DDERR_EXCLUSIVEMODEALREADYSET;
    StopFocusWatch(this);
    StartFocusWatch(window, &DirectDrawObject::FocusChanged, this);
    g_exclusiveOwner = this;
    exclusive_ = true;
    active_ = true;
    window_ = window;
    levelSet_ = true;
    // Exclusive full screen takes the window over the whole screen, as DirectDraw does.
    if (!(flags & DDSCL_NOWINDOWCHANGES) && GetWindowLongA(window, GWL_STYLE) != LONG(WS_POPUP | WS_VISIBLE))
        SetWindowLongA(window, GWL_STYLE, LONG(WS_POPUP | WS_VISIBLE));
    return DD_OK;
}

HRESULT DirectDrawObject::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD flags) {
    if (flags != 0 || width == 0 || height == 0) return DDERR_INVALIDPARAMS;
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    if (bitsPerPixel != 16 && bitsPerPixel != 32) return DDERR_INVALIDMODE;

    // The screen switches when it has a mode of that size; otherwise it keeps its own and the
    // window shows the picture centred. The surfaces take the asked depth either way.
    RestoreDisplayMode();
    int desktopWidth = 0, desktopHeight = 0;
    DisplaySize(&desktopWidth, &desktopHeight);
    bool switched = false;
    if (int(width) != desktopWidth || int(height) != desktopHeight) {
        DEVMODEA mode{};
        mode.dmSize = sizeof(mode);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        switched = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
        if (!switched && (int(width) > desktopWidth || int(height) > desktopHeight)) return DDERR_INVALIDMODE;
    }
    modeSet_ = true;
    switchedDesktop_ = switched;
    modeWidth_ = int(width);
    modeHeight_ = int(height);
    modeBits_ = int(bitsPerPixel);
    ++modeSerial_;
    LoseSurfaces(false);
    if (IsWindow(window_)) ShowFullScreen(window_, int(width), int(height));
    return DD_OK;
}

HRESULT DirectDrawObject::TestCooperativeLevel() {
    if (lossToReport_) {
        lossToReport_ = false;
        return exclusive_ ? DDERR_NOEXCLUSIVEMODE : DDERR_EXCLUSIVEMODEALREADYSET;
    }
    if (DisplayAway()) return DDERR_NOEXCLUSIVEMODE;
    if (!exclusive_ && g_exclusiveOwner) return DDERR_EXCLUSIVEMODEALREADYSET;
    return DD_OK;
}

HRESULT DirectDrawObject::WaitForVerticalBlank(DWORD flags, HANDLE) {
    if (flags == DDWAITVB_BLOCKBEGINEVENT) return DDERR_UNSUPPORTED;
    if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND) return DDERR_INVALIDPARAMS;
    // No real retrace to wait for: the next tick of a 60 Hz clock stands in for it.
    using namespace std::chrono;
    const auto period = nanoseconds(1000000000 / 60);
    auto now = steady_clock::now().time_since_epoch();
    std::this_thread::sleep_for(period - now % period);
    return DD_OK;
}

void DirectDrawObject::LoseSurfaces(bool includeManaged) {
    FlushPending();
    for (Surface* surface : surfaces_) {
        if (surface->SystemMemory()) continue;
        if (surface->Managed() && !includeManaged) continue;
        surface->MarkLost();
    }
}

void DirectDrawObject::ForceLoss(bool includeTextures) {
    LoseSurfaces(includeTextures);
    lossToReport_ = true;
}

HRESULT Clipper::QueryInterface(REFIID iid, void** object) {
    if (!object) return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDirectDrawClipper) {
        AddRef();
        *object = static_cast<IDirectDrawClipper*>(this);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

HRESULT Clipper::GetHWnd(HWND* window) {
    if (!window) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD flags, HWND window) {
    if (flags != 0 || (window && !IsWindow(window))) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}

} // namespace d3d7

HRESULT d3d7::CreateSoftwareDirectDraw(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer) {
    return CreateDirectDrawOver(driver, directDraw, iid, outer, nullptr);
}

HRESULT d3d7::CreateDirectDrawOver(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer,
                                   std::unique_ptr<PixelStore> store) {
    if (!directDraw) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // The system's header gives DDCREATE_EMULATIONONLY as a number, passed as a GUID pointer.
    const bool emulation = reinterpret_cast<uintptr_t>(driver) == uintptr_t(DDCREATE_EMULATIONONLY);
    if (iid != IID_IDirectDraw7 || (driver && !emulation)) return DDERR_INVALIDPARAMS;
    *directDraw = static_cast<IDirectDraw7*>(new d3d7::DirectDrawObject(std::move(store)));
    return DD_OK;
}

namespace d3d7 {

void DirectDrawObject::AddPending(Device* device) {
    if (std::find(pending_.begin(), pending_.end(), device) == pending_.end()) pending_.push_back(device);
}

void DirectDrawObject::RemovePending(Device* device) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), device), pending_.end());
}

void DirectDrawObject::FlushDevices() {
    while (!pending_.empty()) {
        Device* device = pending_.back();
        pending_.pop_back();
        device->Flush();
    }
}

void DirectDrawObject::FlushPending() {
    FlushDevices();
    WaitIdle();
    presentations_.ShowAllBut(0);
}

} // namespace d3d7
