/*
 * Gives six COM interfaces each a base class that fills in the methods the implementation leaves
 * out, so a class deriving from Unsupported<Interface> only has to write the rest. The DirectDraw
 * interfaces answer with a DirectDraw error code, while the Direct3D ones answer E_NOTIMPL. A
 * method with an out-pointer for an object sets it to null when the pointer is non-null, so a
 * caller that ignores the failure reads null instead of garbage. Every method not listed here
 * stays abstract, so a deriving class that leaves one out cannot be instantiated.
 */
#pragma once
// The methods of the six interfaces that this device does not offer (nor the engine call), each
// answering DDERR_UNSUPPORTED (E_NOTIMPL), once for every implementation: Unsupported<Interface>
// stands between an interface and the class that implements the rest of it.
#include "platform/shared/DirectDraw.h"

namespace d3d7 {

// Only declared, never defined, so naming any interface other than the six specialised below fails
// to compile.
template <class Interface>
class Unsupported;

// The DirectDraw object refuses palettes, enumeration of modes and surfaces, GDI surfaces, caps,
// monitor timing, the device identifier and mode tests.
template <>
class Unsupported<IDirectDraw7> : public IDirectDraw7 {
public:
    HRESULT Compact() override { return DDERR_UNSUPPORTED; }
    // Only the out-pointer is cleared; the palette entries and the outer unknown are never
    // touched.
    HRESULT CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE* palette, IUnknown*) override {
        if (palette) *palette = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT DuplicateSurface(IDirectDrawSurface7*, IDirectDrawSurface7** duplicate) override {
        if (duplicate) *duplicate = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC2*, LPVOID, LPDDENUMMODESCALLBACK2) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT EnumSurfaces(DWORD, DDSURFACEDESC2*, LPVOID, LPDDENUMSURFACESCALLBACK7) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT FlipToGDISurface() override { return DDERR_UNSUPPORTED; }
    // This is the DirectDraw object's GetCaps with two DDCAPS pointers, not the surface's.
    HRESULT GetCaps(LPDDCAPS, LPDDCAPS) override { return DDERR_UNSUPPORTED; }
    HRESULT GetFourCCCodes(LPDWORD, LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetGDISurface(IDirectDrawSurface7** surface) override {
        if (surface) *surface = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT GetMonitorFrequency(LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetScanLine(LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetVerticalBlankStatus(BOOL*) override { return DDERR_UNSUPPORTED; }
    HRESULT Initialize(GUID*) override { return DDERR_UNSUPPORTED; }
    HRESULT GetSurfaceFromDC(HDC, IDirectDrawSurface7** surface) override {
        if (surface) *surface = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT StartModeTest(LPSIZE, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT EvaluateMode(DWORD, DWORD*) override { return DDERR_UNSUPPORTED; }
};

// The clipper refuses only the clip-list methods; how it stores its window is left to the deriving
// class.
template <>
class Unsupported<IDirectDrawClipper> : public IDirectDrawClipper {
public:
    HRESULT GetClipList(LPRECT, LPRGNDATA, LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT Initialize(LPDIRECTDRAW, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT IsClipListChanged(BOOL*) override { return DDERR_UNSUPPORTED; }
    HRESULT SetClipList(LPRGNDATA, DWORD) override { return DDERR_UNSUPPORTED; }
};

// The surface refuses overlays, colour keys, palettes, private data, priority, LOD, page locking
// and batched or fast blits. A deriving class that defines GetBltStatus or GetFlipStatus itself
// overrides these answers.
template <>
class Unsupported<IDirectDrawSurface7> : public IDirectDrawSurface7 {
public:
    HRESULT AddOverlayDirtyRect(LPRECT) override { return DDERR_UNSUPPORTED; }
    HRESULT BltBatch(LPDDBLTBATCH, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    // BltFast is refused, so copies between surfaces have to go through Blt.
    HRESULT BltFast(DWORD, DWORD, IDirectDrawSurface7*, LPRECT, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK7) override { return DDERR_UNSUPPORTED; }
    HRESULT EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK7) override { return DDERR_UNSUPPORTED; }
    HRESULT GetBltStatus(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetColorKey(DWORD, LPDDCOLORKEY) override { return DDERR_UNSUPPORTED; }
    HRESULT GetFlipStatus(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetOverlayPosition(LPLONG, LPLONG) override { return DDERR_UNSUPPORTED; }
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) override {
        if (palette) *palette = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT Initialize(LPDIRECTDRAW, DDSURFACEDESC2*) override { return DDERR_UNSUPPORTED; }
    HRESULT SetColorKey(DWORD, LPDDCOLORKEY) override { return DDERR_UNSUPPORTED; }
    HRESULT SetOverlayPosition(LONG, LONG) override { return DDERR_UNSUPPORTED; }
    HRESULT SetPalette(LPDIRECTDRAWPALETTE) override { return DDERR_UNSUPPORTED; }
    HRESULT UpdateOverlay(LPRECT, IDirectDrawSurface7*, LPRECT, DWORD, LPDDOVERLAYFX) override {
        return DDERR_UNSUPPORTED;
    }
    HRESULT UpdateOverlayDisplay(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT UpdateOverlayZOrder(DWORD, IDirectDrawSurface7*) override { return DDERR_UNSUPPORTED; }
    // The out-pointer is cleared as for the palette and GDI surface methods above.
    HRESULT GetDDInterface(LPVOID* directDraw) override {
        if (directDraw) *directDraw = nullptr;
        return DDERR_UNSUPPORTED;
    }
    HRESULT PageLock(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT PageUnlock(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT SetSurfaceDesc(DDSURFACEDESC2*, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT SetPrivateData(REFGUID, LPVOID, DWORD, DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetPrivateData(REFGUID, LPVOID, LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT FreePrivateData(REFGUID) override { return DDERR_UNSUPPORTED; }
    HRESULT GetUniquenessValue(LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT ChangeUniquenessValue() override { return DDERR_UNSUPPORTED; }
    HRESULT SetPriority(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetPriority(LPDWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT SetLOD(DWORD) override { return DDERR_UNSUPPORTED; }
    HRESULT GetLOD(LPDWORD) override { return DDERR_UNSUPPORTED; }
};

// Direct3D refuses device enumeration and texture eviction with E_NOTIMPL rather than a DirectDraw
// code.
template <>
class Unsupported<IDirect3D7> : public IDirect3D7 {
public:
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7, void*) override { return E_NOTIMPL; }
    HRESULT EvictManagedTextures() override { return E_NOTIMPL; }
};

// The device refuses caps, materials, lights, state blocks, clip status and planes, and indexed or
// strided draws. DrawPrimitive, DrawPrimitiveVB and the other methods not listed must come from
// the deriving class.
template <>
class Unsupported<IDirect3DDevice7> : public IDirect3DDevice7 {
public:
    HRESULT GetCaps(D3DDEVICEDESC7*) override { return E_NOTIMPL; }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, void*) override { return E_NOTIMPL; }
    // Cleared like the DirectDraw out-pointers, though the answer here is E_NOTIMPL.
    HRESULT GetDirect3D(IDirect3D7** direct3D) override {
        if (direct3D) *direct3D = nullptr;
        return E_NOTIMPL;
    }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return E_NOTIMPL; }
    HRESULT SetMaterial(D3DMATERIAL7*) override { return E_NOTIMPL; }
    HRESULT GetMaterial(D3DMATERIAL7*) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD, D3DLIGHT7*) override { return E_NOTIMPL; }
    HRESULT GetLight(DWORD, D3DLIGHT7*) override { return E_NOTIMPL; }
    HRESULT BeginStateBlock() override { return E_NOTIMPL; }
    HRESULT EndStateBlock(LPDWORD) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, void*, DWORD, WORD*, DWORD, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT SetClipStatus(D3DCLIPSTATUS*) override { return E_NOTIMPL; }
    HRESULT GetClipStatus(D3DCLIPSTATUS*) override { return E_NOTIMPL; }
    HRESULT DrawPrimitiveStrided(D3DPRIMITIVETYPE, DWORD, D3DDRAWPRIMITIVESTRIDEDDATA*, DWORD, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE, DWORD, D3DDRAWPRIMITIVESTRIDEDDATA*, DWORD, WORD*, DWORD,
                                        DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer7*, DWORD, DWORD, WORD*, DWORD,
                                   DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT ComputeSphereVisibility(D3DVECTOR*, D3DVALUE*, DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT ValidateDevice(LPDWORD) override { return E_NOTIMPL; }
    HRESULT ApplyStateBlock(DWORD) override { return E_NOTIMPL; }
    HRESULT CaptureStateBlock(DWORD) override { return E_NOTIMPL; }
    HRESULT DeleteStateBlock(DWORD) override { return E_NOTIMPL; }
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE, LPDWORD) override { return E_NOTIMPL; }
    // Texture loads between surfaces are refused as well.
    HRESULT Load(IDirectDrawSurface7*, POINT*, IDirectDrawSurface7*, RECT*, DWORD) override { return E_NOTIMPL; }
    HRESULT LightEnable(DWORD, BOOL) override { return E_NOTIMPL; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return E_NOTIMPL; }
    HRESULT SetClipPlane(DWORD, D3DVALUE*) override { return E_NOTIMPL; }
    HRESULT GetClipPlane(DWORD, D3DVALUE*) override { return E_NOTIMPL; }
    HRESULT GetInfo(DWORD, void*, DWORD) override { return E_NOTIMPL; }
};

// The vertex buffer refuses processing and optimising; locking and the rest of the interface are
// left to the deriving class.
template <>
class Unsupported<IDirect3DVertexBuffer7> : public IDirect3DVertexBuffer7 {
public:
    HRESULT ProcessVertices(DWORD, DWORD, DWORD, IDirect3DVertexBuffer7*, DWORD, IDirect3DDevice7*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT Optimize(IDirect3DDevice7*, DWORD) override { return E_NOTIMPL; }
    HRESULT ProcessVerticesStrided(DWORD, DWORD, DWORD, D3DDRAWPRIMITIVESTRIDEDDATA*, DWORD, IDirect3DDevice7*,
                                   DWORD) override {
        return E_NOTIMPL;
    }
};

} // namespace d3d7
