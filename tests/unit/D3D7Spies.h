#pragma once
// Stand-ins around the layer's own DirectDraw, Direct3D and surface objects: they forward every
// call, record the ones the window's set-up decides on, and can refuse chosen calls, as drivers
// without some device or format would.
#include <map>
#include <string>
#include <vector>

#include "platform/shared/DirectDraw.h"
#include "platform/d3d7/Unsupported.h"

namespace d3d7test {

inline std::string DeviceName(const GUID& device) {
    if (device == IID_IDirect3DTnLHalDevice) return "TnLHal";
    if (device == IID_IDirect3DHALDevice) return "HAL";
    if (device == IID_IDirect3DMMXDevice) return "MMX";
    if (device == IID_IDirect3DRGBDevice) return "RGB";
    return "?";
}

inline DDPIXELFORMAT ZFormat(DWORD flags, DWORD bits, DWORD stencilBits = 0) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = flags;
    format.dwZBufferBitDepth = bits;
    format.dwStencilBitDepth = stencilBits;
    format.dwZBitMask = bits >= 32 ? 0xFFFFFFFFu : (1u << (bits - stencilBits)) - 1;
    format.dwStencilBitMask = stencilBits ? ((1u << stencilBits) - 1) << (bits - stencilBits) : 0;
    return format;
}

template <class Interface>
class Forwarder : public d3d7::Unsupported<Interface> {
public:
    explicit Forwarder(Interface* inner) : inner(inner) {}
    // The interfaces have no virtual destructor: Release deletes through this one.
    virtual ~Forwarder() = default;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (left == 0) {
            inner->Release();
            delete this;
        }
        return left;
    }
    Interface* inner;

protected:
    ULONG refs = 1;
};

class SpyDirect3D : public Forwarder<IDirect3D7> {
public:
    using Forwarder::Forwarder;
    HRESULT QueryInterface(REFIID iid, void** object) override { return inner->QueryInterface(iid, object); }
    HRESULT CreateDevice(REFCLSID device, IDirectDrawSurface7* target, IDirect3DDevice7** out) override {
        calls.push_back("CreateDevice " + DeviceName(device));
        // A device this driver is said to have is the layer's software device under its name.
        if (devices.count(DeviceName(device))) return inner->CreateDevice(IID_IDirect3DRGBDevice, target, out);
        *out = nullptr;
        return D3DERR_INVALID_DEVICE;
    }
    HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out, DWORD flags) override {
        calls.push_back("CreateVertexBuffer");
        return inner->CreateVertexBuffer(desc, out, flags);
    }
    HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override {
        calls.push_back("EnumZBufferFormats " + DeviceName(device));
        auto found = zFormats.find(DeviceName(device));
        if (found == zFormats.end()) return D3DERR_INVALID_DEVICE;
        for (DDPIXELFORMAT format : found->second)
            if (callback(&format, context) == D3DENUMRET_CANCEL) break;
        return D3D_OK;
    }

    std::vector<std::string> calls;
    std::map<std::string, int> devices{{"RGB", 1}};
    std::map<std::string, std::vector<DDPIXELFORMAT>> zFormats;
};

class SpyDirectDraw : public Forwarder<IDirectDraw7> {
public:
    using Forwarder::Forwarder;
    HRESULT QueryInterface(REFIID iid, void** object) override { return inner->QueryInterface(iid, object); }
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override {
        return inner->CreateClipper(flags, clipper, outer);
    }
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) override {
        descriptions.push_back(*desc);
        DWORD caps = desc->ddsCaps.dwCaps;
        if ((failPrimary && (caps & DDSCAPS_PRIMARYSURFACE)) ||
            (failBack && (caps & DDSCAPS_OFFSCREENPLAIN) && (caps & DDSCAPS_3DDEVICE))) {
            *surface = nullptr;
            return DDERR_OUTOFMEMORY;
        }
        return inner->CreateSurface(desc, surface, outer);
    }
    HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override {
        return inner->GetAvailableVidMem(caps, total, free);
    }
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override { return inner->GetDisplayMode(desc); }
    HRESULT RestoreAllSurfaces() override { return inner->RestoreAllSurfaces(); }
    HRESULT RestoreDisplayMode() override { return inner->RestoreDisplayMode(); }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        cooperativeLevels.push_back(flags);
        if (failCooperativeLevel) return DDERR_INVALIDPARAMS;
        return inner->SetCooperativeLevel(window, flags);
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD refresh, DWORD flags) override {
        displayModes.push_back(std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bits));
        return inner->SetDisplayMode(width, height, bits, refresh, flags);
    }
    HRESULT TestCooperativeLevel() override {
        ++cooperativeTests;
        if (busyTests > 0) {
            --busyTests;
            return DDERR_EXCLUSIVEMODEALREADYSET;
        }
        return inner->TestCooperativeLevel();
    }
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override {
        verticalBlankWaits.push_back(flags);
        return inner->WaitForVerticalBlank(flags, event);
    }

    bool failCooperativeLevel = false;
    bool failPrimary = false;
    bool failBack = false;
    // TestCooperativeLevel answers "another application holds the display" this many times.
    int busyTests = 0;
    int cooperativeTests = 0;
    std::vector<DDSURFACEDESC2> descriptions;
    std::vector<DWORD> cooperativeLevels;
    std::vector<std::string> displayModes;
    std::vector<DWORD> verticalBlankWaits;
};

class SpySurface : public Forwarder<IDirectDrawSurface7> {
public:
    using Forwarder::Forwarder;
    HRESULT QueryInterface(REFIID iid, void** object) override { return inner->QueryInterface(iid, object); }
    HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override { return inner->AddAttachedSurface(surface); }
    HRESULT Blt(RECT* dest, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override {
        blts.push_back(flags);
        return inner->Blt(dest, source, sourceRect, flags, fx);
    }
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) override {
        return inner->DeleteAttachedSurface(flags, surface);
    }
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override {
        flips.push_back(flags);
        return inner->Flip(target, flags);
    }
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override {
        return inner->GetAttachedSurface(caps, surface);
    }
    HRESULT GetCaps(DDSCAPS2* caps) override { return inner->GetCaps(caps); }
    HRESULT GetClipper(IDirectDrawClipper** clipper) override { return inner->GetClipper(clipper); }
    HRESULT GetDC(HDC* dc) override { return inner->GetDC(dc); }
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override { return inner->GetPixelFormat(format); }
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override { return inner->GetSurfaceDesc(desc); }
    HRESULT IsLost() override { return inner->IsLost(); }
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) override {
        return inner->Lock(rect, desc, flags, event);
    }
    HRESULT ReleaseDC(HDC dc) override { return inner->ReleaseDC(dc); }
    HRESULT Restore() override { return inner->Restore(); }
    HRESULT SetClipper(IDirectDrawClipper* clipper) override { return inner->SetClipper(clipper); }
    HRESULT Unlock(RECT* rect) override { return inner->Unlock(rect); }

    std::vector<DWORD> flips;
    std::vector<DWORD> blts;
};

} // namespace d3d7test
