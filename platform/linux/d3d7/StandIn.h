/*
 * Declares, in DirectX's own shapes, the COM base and the DirectDraw 7 and Direct3D 7 interfaces,
 * results, flags and records shared by the software device and the engine that calls it. Every
 * object is reached through an abstract interface deriving from IUnknown. DirectDrawCreateEx
 * yields the object its iid asks for, IDirectDraw7 makes surfaces and clippers, IDirect3D7 makes
 * devices and vertex buffers, and a device draws into the surface passed as its render target.
 * Results are HRESULTs tested by sign. The records carry size fields and flags that tell which
 * members, or which side of a union, hold data.
 */
#pragma once
// DirectDraw 7 and Direct3D 7 as the engine's DirectX back end uses them, on our own software
// device, for systems without DirectX. The names, numbers and method signatures are DirectX's;
// the records and types that nothing here uses are only declared. Include
// platform/shared/DirectDraw.h, not this header.
//
// What this device does and does not do:
// - Surfaces are memory. Render targets are R5G6B5 or X8R8G8B8, textures A8R8G8B8, A4R4G4B4 or
//   X1R5G5B5, Z buffers 16-bit. The primary surface shows itself in the window the cooperative
//   level (or its clipper) names.
// - The one device offered is IID_IDirect3DRGBDevice. It transforms, clips against the near and
//   far planes and hands screen-space primitives to the rasteriser (Raster.h). It does no
//   lighting, fog, alpha test or depth test: those render states are stored and reported but
//   have no effect.
#include <cstddef>
#include <cstdint>

#include "platform/shared/Types.h"

// ---- COM basics --------------------------------------------------------------------------------

typedef LONG HRESULT;
// ULONG is the reference count that AddRef and Release return.
typedef uint32_t ULONG;
typedef void* HANDLE;

// Only the sign counts, so S_FALSE (1) succeeds like S_OK. Every E_, DDERR_ and D3DERR_ value has
// its top bit set, which makes it negative as a LONG.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Four fields of 4, 2, 2 and 8 bytes, 16 bytes in all.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;

// Compares field by field, so two GUIDs are equal exactly when all 16 bytes of value match.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// Interface and device identifiers: compared by value, never interpreted.
inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
inline constexpr GUID IID_IDirectDrawSurface7 = {
    0x06675a80, 0x3b9b, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};
inline constexpr GUID IID_IDirectDrawClipper = {
    0x6c14db85, 0xa733, 0x11ce, {0xa5, 0x21, 0x00, 0x20, 0xaf, 0x0b, 0xe5, 0x60}};
inline constexpr GUID IID_IDirect3D7 = {0xf5049e77, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
inline constexpr GUID IID_IDirect3DDevice7 = {
    0xf5049e79, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
inline constexpr GUID IID_IDirect3DVertexBuffer7 = {
    0xf5049e7d, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
inline constexpr GUID IID_IDirect3DRGBDevice = {
    0xa4665c60, 0x2673, 0x11cf, {0xa3, 0x1a, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};
inline constexpr GUID IID_IDirect3DHALDevice = {
    0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
inline constexpr GUID IID_IDirect3DMMXDevice = {
    0x881949a1, 0xd6f3, 0x11d0, {0x89, 0xab, 0x00, 0xa0, 0xc9, 0x05, 0x41, 0x29}};
inline constexpr GUID IID_IDirect3DTnLHalDevice = {
    0xf5049e78, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};

// The destructor is protected, so a delete through an IUnknown pointer does not compile outside
// the derived classes. An object's life is ended through Release.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// ---- Results -----------------------------------------------------------------------------------

#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))

// Codes of the COM facility. The casts from unsigned literals give the negative LONGs that FAILED
// looks for.
const HRESULT S_OK = 0;
const HRESULT S_FALSE = 1;
const HRESULT E_NOTIMPL = (HRESULT)0x80004001u;
const HRESULT E_NOINTERFACE = (HRESULT)0x80004002u;
const HRESULT E_FAIL = (HRESULT)0x80004005u;
const HRESULT E_OUTOFMEMORY = (HRESULT)0x8007000Eu;
const HRESULT E_INVALIDARG = (HRESULT)0x80070057u;
const HRESULT CLASS_E_NOAGGREGATION = (HRESULT)0x80040110u;

// DD_OK, D3D_OK and S_OK are all zero, so a result compares equal to any of them.
const HRESULT DD_OK = 0;
const HRESULT D3D_OK = 0;
// These DDERR_ names are aliases of the E_ codes. A check for DDERR_UNSUPPORTED therefore also
// matches E_NOTIMPL, and DDERR_INVALIDPARAMS also matches E_INVALIDARG.
const HRESULT DDERR_GENERIC = E_FAIL;
const HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
const HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
const HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
// MAKE_DDHRESULT ORs the code into the low bits of 0x88760000. For example, 10 gives 0x8876000A
// and 100 gives 0x88760064. Both are negative, so FAILED holds for each.
const HRESULT DDERR_CANNOTATTACHSURFACE = MAKE_DDHRESULT(10);
const HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
const HRESULT DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
const HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
const HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
const HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
const HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
const HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
const HRESULT DDERR_NOTFOUND = MAKE_DDHRESULT(255);
const HRESULT DDERR_SURFACEALREADYATTACHED = MAKE_DDHRESULT(410);
const HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
const HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
// The list is not in numeric order: 435 follows 540. Each name still carries its own code.
const HRESULT DDERR_CANTLOCKSURFACE = MAKE_DDHRESULT(435);
const HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450); // 0x887601C2
const HRESULT DDERR_SURFACENOTATTACHED = MAKE_DDHRESULT(460);
const HRESULT DDERR_NODIRECTDRAWHW = MAKE_DDHRESULT(563);
const HRESULT DDERR_NOCLIPPERATTACHED = MAKE_DDHRESULT(568);
const HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
const HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
const HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
const HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
const HRESULT DDERR_CANTCREATEDC = MAKE_DDHRESULT(585);
const HRESULT DDERR_NODC = MAKE_DDHRESULT(586);
const HRESULT DDERR_WRONGMODE = MAKE_DDHRESULT(587);
const HRESULT DDERR_IMPLICITLYCREATED = MAKE_DDHRESULT(588);
const HRESULT DDERR_DCALREADYCREATED = MAKE_DDHRESULT(620);

// Direct3D errors use the same MAKE_DDHRESULT space as the DDERR_ codes. For example, 705 gives
// 0x887602C1, and 2048 (D3DERR_INVALIDVERTEXFORMAT) gives 0x88760800.
const HRESULT D3DERR_INVALID_DEVICE = MAKE_DDHRESULT(705);
const HRESULT D3DERR_SCENE_IN_SCENE = MAKE_DDHRESULT(760);
const HRESULT D3DERR_SCENE_NOT_IN_SCENE = MAKE_DDHRESULT(761);
const HRESULT D3DERR_INVALIDVERTEXFORMAT = MAKE_DDHRESULT(2048);
const HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MAKE_DDHRESULT(2073);
const HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MAKE_DDHRESULT(2075);
const HRESULT D3DERR_UNSUPPORTEDALPHAARG = MAKE_DDHRESULT(2076);
const HRESULT D3DERR_UNSUPPORTEDCOLORARG = MAKE_DDHRESULT(2074);
const HRESULT D3DERR_ZBUFFER_NOTPRESENT = MAKE_DDHRESULT(2070);
const HRESULT D3DERR_STENCILBUFFER_NOTPRESENT = MAKE_DDHRESULT(2071);
const HRESULT D3DERR_VERTEXBUFFERLOCKED = MAKE_DDHRESULT(2062);

// ---- DirectDraw constants ----------------------------------------------------------------------

// SetCooperativeLevel
const DWORD DDSCL_FULLSCREEN = 0x00000001;
const DWORD DDSCL_ALLOWREBOOT = 0x00000002;
const DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
const DWORD DDSCL_NORMAL = 0x00000008;
const DWORD DDSCL_EXCLUSIVE = 0x00000010;
const DWORD DDSCL_MULTITHREADED = 0x00000400;
const DWORD DDSCL_FPUSETUP = 0x00000800;
const DWORD DDSCL_FPUPRESERVE = 0x00001000;

// DDSURFACEDESC2::dwFlags
const DWORD DDSD_CAPS = 0x00000001;
const DWORD DDSD_HEIGHT = 0x00000002;
const DWORD DDSD_WIDTH = 0x00000004;
const DWORD DDSD_PITCH = 0x00000008;
const DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
const DWORD DDSD_LPSURFACE = 0x00000800;
const DWORD DDSD_PIXELFORMAT = 0x00001000;
const DWORD DDSD_REFRESHRATE = 0x00040000;
const DWORD DDSD_TEXTURESTAGE = 0x00100000;

// DDSCAPS2::dwCaps
const DWORD DDSCAPS_BACKBUFFER = 0x00000004;
const DWORD DDSCAPS_COMPLEX = 0x00000008;
const DWORD DDSCAPS_FLIP = 0x00000010;
const DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
const DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
const DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
const DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
const DWORD DDSCAPS_TEXTURE = 0x00001000;
const DWORD DDSCAPS_3DDEVICE = 0x00002000;
const DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
const DWORD DDSCAPS_VISIBLE = 0x00008000;
const DWORD DDSCAPS_ZBUFFER = 0x00020000;
const DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
// DDSCAPS2::dwCaps2
const DWORD DDSCAPS2_TEXTUREMANAGE = 0x00000010;
const DWORD DDSCAPS2_D3DTEXTUREMANAGE = 0x00020000;

// DDPIXELFORMAT::dwFlags
const DWORD DDPF_ALPHAPIXELS = 0x00000001;
const DWORD DDPF_RGB = 0x00000040;
const DWORD DDPF_ZBUFFER = 0x00000400;
const DWORD DDPF_STENCILBUFFER = 0x00004000;

// Blt
const DWORD DDBLT_ASYNC = 0x00000200;
const DWORD DDBLT_COLORFILL = 0x00000400;
const DWORD DDBLT_WAIT = 0x01000000;
const DWORD DDBLT_DEPTHFILL = 0x02000000;
const DWORD DDBLT_DONOTWAIT = 0x08000000;

// Flip
const DWORD DDFLIP_WAIT = 0x00000001;
const DWORD DDFLIP_NOVSYNC = 0x00000008;
const DWORD DDFLIP_DONOTWAIT = 0x00000020;

// Lock, also of vertex buffers
const DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
const DWORD DDLOCK_WAIT = 0x00000001;
const DWORD DDLOCK_READONLY = 0x00000010;
const DWORD DDLOCK_WRITEONLY = 0x00000020;
const DWORD DDLOCK_NOSYSLOCK = 0x00000800;
const DWORD DDLOCK_NOOVERWRITE = 0x00001000;
const DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;
const DWORD DDLOCK_DONOTWAIT = 0x00004000;

// WaitForVerticalBlank
const DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
// GetBltStatus and GetFlipStatus.
const DWORD DDGBS_CANBLT = 0x00000001;
// The DDGBS_ and DDGFS_ values repeat 1 and 2 from each other and from DDWAITVB_BLOCKBEGIN. Each
// set means something only to its own method.
const DWORD DDGBS_ISBLTDONE = 0x00000002;
const DWORD DDGFS_CANFLIP = 0x00000001;
const DWORD DDGFS_ISFLIPDONE = 0x00000002;
const DWORD DDWAITVB_BLOCKBEGINEVENT = 0x00000002;
const DWORD DDWAITVB_BLOCKEND = 0x00000004;

// ---- DirectDraw structures ---------------------------------------------------------------------

struct DDCOLORKEY {
    // A key is a range from the low to the high value. A single key colour has both values equal.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

// dwCaps takes DDSCAPS_ bits and dwCaps2 takes DDSCAPS2_ bits. No constants here belong to dwCaps3
// or dwCaps4.
struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// 32 bytes.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    // An RGB format reads this union as dwRGBBitCount and the next three as masks. R5G6B5, for
    // example, is 16 bits with masks 0xF800, 0x07E0 and 0x001F, and X8R8G8B8 is 32 bits with
    // 0x00FF0000, 0x0000FF00 and 0x000000FF.
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwStencilBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwRGBZBitMask;
    };
};

// By DirectX's convention the caller sets dwSize to sizeof(DDSURFACEDESC2) and dwFlags to the
// DDSD_ bits of the members it fills.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // lPitch is the byte distance from one row to the next and may exceed width times bytes per
    // pixel. For example, a 640-pixel X8R8G8B8 row needs at least 2560 bytes.
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    // dwBackBufferCount is valid with DDSD_BACKBUFFERCOUNT, as in a flipping primary with one back
    // buffer.
    union {
        DWORD dwBackBufferCount;
        DWORD dwDepth;
    };
    // dwRefreshRate is the meaning selected by DDSD_REFRESHRATE.
    union {
        DWORD dwMipMapCount;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // lpSurface is the first byte of the locked area after Lock, and is marked by DDSD_LPSURFACE.
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    // dwFVF shares its DWORD with ddpfPixelFormat.dwSize, so writing one overwrites the other.
    union {
        DDPIXELFORMAT ddpfPixelFormat;
        DWORD dwFVF;
    };
    DDSCAPS2 ddsCaps;
    // dwTextureStage is valid with DDSD_TEXTURESTAGE.
    DWORD dwTextureStage;
};

// 100 bytes: the members that hold surface pointers on Windows are left out, the engine fills
// only dwSize and dwFillColor.
struct DDBLTFX {
    // The record holds 20 plain DWORDs, the fill union and two colour keys of two DWORDs each: 25
    // × 4 = 100 bytes, as the static_assert below requires.
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    union {
        // The three names share one DWORD and are read by DDBLT_COLORFILL or DDBLT_DEPTHFILL.
        DWORD dwFillColor;
        DWORD dwFillDepth;
        DWORD dwFillPixel;
    };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};

// ---- Direct3D constants and structures ---------------------------------------------------------

typedef float D3DVALUE;
typedef DWORD D3DCOLOR; // 0xAARRGGBB

// These are indices for SetRenderState and GetRenderState. The gaps in the numbering are states
// not declared here.
typedef DWORD D3DRENDERSTATETYPE;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ANTIALIAS = 2;
const D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ZENABLE = 7;
const D3DRENDERSTATETYPE D3DRENDERSTATE_FILLMODE = 8;
const D3DRENDERSTATETYPE D3DRENDERSTATE_SHADEMODE = 9;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ZWRITEENABLE = 14;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHATESTENABLE = 15;
const D3DRENDERSTATETYPE D3DRENDERSTATE_LASTPIXEL = 16;
const D3DRENDERSTATETYPE D3DRENDERSTATE_SRCBLEND = 19;
const D3DRENDERSTATETYPE D3DRENDERSTATE_DESTBLEND = 20;
const D3DRENDERSTATETYPE D3DRENDERSTATE_CULLMODE = 22;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ZFUNC = 23;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAREF = 24;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAFUNC = 25;
const D3DRENDERSTATETYPE D3DRENDERSTATE_DITHERENABLE = 26;
const D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHABLENDENABLE = 27;
const D3DRENDERSTATETYPE D3DRENDERSTATE_FOGENABLE = 28;
const D3DRENDERSTATETYPE D3DRENDERSTATE_SPECULARENABLE = 29;
const D3DRENDERSTATETYPE D3DRENDERSTATE_EDGEANTIALIAS = 40;
const D3DRENDERSTATETYPE D3DRENDERSTATE_COLORKEYENABLE = 41;
const D3DRENDERSTATETYPE D3DRENDERSTATE_STENCILENABLE = 52;
const D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREFACTOR = 60;
const D3DRENDERSTATETYPE D3DRENDERSTATE_CLIPPING = 136;
const D3DRENDERSTATETYPE D3DRENDERSTATE_LIGHTING = 137;
const D3DRENDERSTATETYPE D3DRENDERSTATE_AMBIENT = 139;
const D3DRENDERSTATETYPE D3DRENDERSTATE_COLORVERTEX = 141;

// Values for particular states: D3DZB_ for ZENABLE, D3DCULL_ for CULLMODE, D3DFILL_ for FILLMODE,
// D3DSHADE_ for SHADEMODE and D3DCMP_ for ZFUNC and ALPHAFUNC. D3DCULL_NONE is 1, not 0, so a zero
// cull mode matches none of the three.
const DWORD D3DZB_FALSE = 0;
const DWORD D3DZB_TRUE = 1;
const DWORD D3DCULL_NONE = 1;
const DWORD D3DCULL_CW = 2;
const DWORD D3DCULL_CCW = 3;
const DWORD D3DANTIALIAS_NONE = 0;
const DWORD D3DFILL_SOLID = 3;
const DWORD D3DSHADE_GOURAUD = 2;
const DWORD D3DCMP_LESSEQUAL = 4;
const DWORD D3DCMP_ALWAYS = 8;

// Factors for SRCBLEND and DESTBLEND. The common pair SRCALPHA and INVSRCALPHA gives source·a +
// destination·(1 − a). With a = 0.25, a source of 200 over a destination of 100 gives 50 + 75 =
// 125.
typedef DWORD D3DBLEND;
const D3DBLEND D3DBLEND_ZERO = 1;
const D3DBLEND D3DBLEND_ONE = 2;
const D3DBLEND D3DBLEND_SRCCOLOR = 3;
const D3DBLEND D3DBLEND_INVSRCCOLOR = 4;
const D3DBLEND D3DBLEND_SRCALPHA = 5;
const D3DBLEND D3DBLEND_INVSRCALPHA = 6;
const D3DBLEND D3DBLEND_DESTALPHA = 7;
const D3DBLEND D3DBLEND_INVDESTALPHA = 8;
const D3DBLEND D3DBLEND_DESTCOLOR = 9;
const D3DBLEND D3DBLEND_INVDESTCOLOR = 10;

// Indices for SetTextureStageState and GetTextureStageState, set per stage. COLOROP and ALPHAOP
// take D3DTOP_ values, and the ARG states take D3DTA_ values.
typedef DWORD D3DTEXTURESTAGESTATETYPE;
const D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
const D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
const D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
const D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
const D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG1 = 5;
const D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG2 = 6;
const D3DTEXTURESTAGESTATETYPE D3DTSS_TEXCOORDINDEX = 11;
const D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESS = 12;
const D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSU = 13;
const D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSV = 14;
const D3DTEXTURESTAGESTATETYPE D3DTSS_BORDERCOLOR = 15;
const D3DTEXTURESTAGESTATETYPE D3DTSS_MAGFILTER = 16;
const D3DTEXTURESTAGESTATETYPE D3DTSS_MINFILTER = 17;
const D3DTEXTURESTAGESTATETYPE D3DTSS_MIPFILTER = 18;
// This caps the number of texture coordinate sets in a vertex at eight.
const DWORD D3DDP_MAXTEXCOORD = 8;

// D3DTOP_MODULATE multiplies the two arguments channel by channel, so 0.5 by 0.5 gives 0.25.
// SELECTARG1 and SELECTARG2 pass one argument through unchanged.
const DWORD D3DTOP_DISABLE = 1;
const DWORD D3DTOP_SELECTARG1 = 2;
const DWORD D3DTOP_SELECTARG2 = 3;
const DWORD D3DTOP_MODULATE = 4;

// D3DTA_DIFFUSE is zero, so an argument left at zero selects the vertex colour.
const DWORD D3DTA_DIFFUSE = 0x00000000;
const DWORD D3DTA_CURRENT = 0x00000001;
const DWORD D3DTA_TEXTURE = 0x00000002;
const DWORD D3DTA_TFACTOR = 0x00000003;

// Values for ADDRESS, ADDRESSU and ADDRESSV. With WRAP, u = 1.25 samples like 0.25. MIRROR
// reflects every other repeat, CLAMP holds u at the edge (1.25 becomes 1), and BORDER samples
// D3DTSS_BORDERCOLOR outside the range.
typedef DWORD D3DTEXTUREADDRESS;
const D3DTEXTUREADDRESS D3DTADDRESS_WRAP = 1;
const D3DTEXTUREADDRESS D3DTADDRESS_MIRROR = 2;
const D3DTEXTUREADDRESS D3DTADDRESS_CLAMP = 3;
const D3DTEXTUREADDRESS D3DTADDRESS_BORDER = 4;

// D3DTFG_ values are for MAGFILTER, D3DTFN_ for MINFILTER and D3DTFP_ for MIPFILTER. D3DTFP_NONE
// is 1, not 0.
const DWORD D3DTFG_POINT = 1;
const DWORD D3DTFG_LINEAR = 2;
const DWORD D3DTFN_POINT = 1;
const DWORD D3DTFN_LINEAR = 2;
const DWORD D3DTFP_NONE = 1;

// With the row-vector convention of D3DMATRIX, a model point reaches clip space as p · world ·
// view · projection.
typedef DWORD D3DTRANSFORMSTATETYPE;
const D3DTRANSFORMSTATETYPE D3DTRANSFORMSTATE_WORLD = 1;
const D3DTRANSFORMSTATETYPE D3DTRANSFORMSTATE_VIEW = 2;
const D3DTRANSFORMSTATETYPE D3DTRANSFORMSTATE_PROJECTION = 3;

// DrawPrimitive counts vertices, not primitives. Ten triangles need 30 vertices as a TRIANGLELIST
// but 12 as a strip or fan, and n lines need 2n vertices as a LINELIST or n + 1 as a strip.
typedef DWORD D3DPRIMITIVETYPE;
const D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
const D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
const D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
const D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
const D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
const D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

// Flexible vertex formats: the fields present, in this order in memory.
const DWORD D3DFVF_XYZ = 0x002;
const DWORD D3DFVF_XYZRHW = 0x004;
// The mask covers both XYZ (0x2) and XYZRHW (0x4), so the position kind is found with (fvf &
// D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW, not by testing one bit.
const DWORD D3DFVF_POSITION_MASK = 0x00E;
const DWORD D3DFVF_NORMAL = 0x010;
const DWORD D3DFVF_RESERVED1 = 0x020;
const DWORD D3DFVF_DIFFUSE = 0x040;
const DWORD D3DFVF_SPECULAR = 0x080;
const DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
// The number of texture coordinate sets is (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT.
// For example, D3DFVF_TEX2 gives 2.
const DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
const DWORD D3DFVF_TEX0 = 0x000;
const DWORD D3DFVF_TEX1 = 0x100;
const DWORD D3DFVF_TEX2 = 0x200;
// The position, normal and one set of coordinates make 3 + 3 + 2 floats, 32 bytes a vertex.
const DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// D3DFVF_RESERVED1 stands for the dwReserved DWORD of D3DLVERTEX, between the position and the
// colour.
const DWORD D3DFVF_LVERTEX = D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1; // 0x1E2
// 0x004 | 0x040 | 0x080 | 0x100 is 0x1C4, the layout of D3DTLVERTEX.
const DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// DrawPrimitive flags; the device draws at once and ignores them.
const DWORD D3DDP_WAIT = 0x00000001;
const DWORD D3DDP_DONOTCLIP = 0x00000004;
const DWORD D3DDP_DONOTUPDATEEXTENTS = 0x00000008;
const DWORD D3DDP_DONOTLIGHT = 0x00000010;

// The Clear flags are bits, so D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER is 3.
const DWORD D3DCLEAR_TARGET = 0x00000001;
const DWORD D3DCLEAR_ZBUFFER = 0x00000002;
const DWORD D3DCLEAR_STENCIL = 0x00000004;

const DWORD D3DVBCAPS_SYSTEMMEMORY = 0x00000800;
const DWORD D3DVBCAPS_WRITEONLY = 0x00010000;
const DWORD D3DVBCAPS_OPTIMIZED = 0x80000000;
const DWORD D3DVBCAPS_DONOTCLIP = 0x00000001;
// 0xFFFF (65535) is the largest count that a WORD index can reach.
const DWORD D3DMAXNUMVERTICES = 0xFFFF;

// An enumeration callback returns D3DENUMRET_OK to go on, or D3DENUMRET_CANCEL (0) to stop.
const HRESULT D3DENUMRET_CANCEL = 0;
const HRESULT D3DENUMRET_OK = 1;

// Two corners, not a corner and a size. A 10 × 4 area at (2, 3) is {2, 3, 12, 7}.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

// Row-vector convention: a point p becomes p · M, so in A · B the transform A acts first.
struct D3DMATRIX {
    D3DVALUE _11, _12, _13, _14;
    D3DVALUE _21, _22, _23, _24;
    D3DVALUE _31, _32, _33, _34;
    D3DVALUE _41, _42, _43, _44;
};

// Position and size in pixels of the render target. dvMinZ and dvMaxZ bound the depth range, 0 and
// 1 for the whole of it. Six 4-byte fields make the 24 bytes asserted below.
struct D3DVIEWPORT7 {
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};

// D3DFVF_LVERTEX, 32 bytes.
struct D3DLVERTEX {
    // dwReserved fills the slot that D3DFVF_RESERVED1 names. Eight 4-byte fields make 32 bytes.
    D3DVALUE x, y, z;
    DWORD dwReserved;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};

// D3DFVF_TLVERTEX, 32 bytes: already in screen pixels.
struct D3DTLVERTEX {
    // rhw is the reciprocal of the homogeneous w, 1/w.
    D3DVALUE sx, sy, sz, rhw;
    D3DCOLOR color;
    D3DCOLOR specular;
    D3DVALUE tu, tv;
};

// dwCaps takes D3DVBCAPS_ bits and dwFVF takes the vertex layout. dwNumVertices is bounded by
// D3DMAXNUMVERTICES. Four DWORDs make 16 bytes.
struct D3DVERTEXBUFFERDESC {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwFVF;
    DWORD dwNumVertices;
};

typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT* format, void* context);

// ---- Records and types of the methods this device does not offer: declared only -------------

typedef void* LPVOID;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef RECT* LPRECT;
typedef const GUID& REFGUID;
struct SIZE;
typedef SIZE* LPSIZE;
struct RGNDATA;
typedef RGNDATA* LPRGNDATA;
struct PALETTEENTRY;
typedef PALETTEENTRY* LPPALETTEENTRY;
struct DDCAPS;
typedef DDCAPS* LPDDCAPS;
struct DDDEVICEIDENTIFIER2;
typedef DDDEVICEIDENTIFIER2* LPDDDEVICEIDENTIFIER2;
struct DDBLTBATCH;
typedef DDBLTBATCH* LPDDBLTBATCH;
struct DDOVERLAYFX;
typedef DDOVERLAYFX* LPDDOVERLAYFX;
typedef DDCOLORKEY* LPDDCOLORKEY;
struct IDirectDraw;
typedef IDirectDraw* LPDIRECTDRAW;
struct IDirectDrawPalette;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;
struct D3DDEVICEDESC7;
struct D3DMATERIAL7;
struct D3DLIGHT7;
struct D3DCLIPSTATUS;
struct D3DDRAWPRIMITIVESTRIDEDDATA;
struct D3DVECTOR;
typedef DWORD D3DSTATEBLOCKTYPE;

// ---- Interfaces --------------------------------------------------------------------------------

struct IDirectDrawSurface7;
struct IDirectDrawClipper;
// The enumeration callbacks use the D3DENUMRET_ convention: return OK to continue or CANCEL to
// stop.
typedef HRESULT (*LPDDENUMMODESCALLBACK2)(DDSURFACEDESC2* desc, void* context);
typedef HRESULT (*LPDDENUMSURFACESCALLBACK7)(IDirectDrawSurface7* surface, DDSURFACEDESC2* desc, void* context);
typedef HRESULT (*LPD3DENUMDEVICESCALLBACK7)(char* description, char* name, D3DDEVICEDESC7* desc, void* context);

// The methods after the first blank line of each interface are those the engine never calls.

struct IDirectDraw7 : IUnknown {
    // By COM's rules the outer argument asks for aggregation. CLASS_E_NOAGGREGATION is the result
    // for refusing it, and DirectX callers pass null.
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) = 0;
    virtual HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) = 0;
    // Fills desc with the width, height and pixel format of the mode in force.
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT RestoreAllSurfaces() = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // By DirectX's convention a refresh rate of 0 asks for the default rate.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) = 0;
    // Non-zero while another application holds the display, that is while an exclusive
    // full-screen window does not have the focus.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Takes DDWAITVB_ flags. DirectX requires the event to be null.
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

    virtual HRESULT Compact() = 0;
    virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY colors, LPDIRECTDRAWPALETTE* palette, IUnknown* outer) = 0;
    virtual HRESULT DuplicateSurface(IDirectDrawSurface7* surface, IDirectDrawSurface7** duplicate) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* desc, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT EnumSurfaces(DWORD flags, DDSURFACEDESC2* desc, LPVOID context,
                                 LPDDENUMSURFACESCALLBACK7 callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) = 0;
    virtual HRESULT GetFourCCCodes(LPDWORD count, LPDWORD codes) = 0;
    virtual HRESULT GetGDISurface(IDirectDrawSurface7** surface) = 0;
    virtual HRESULT GetMonitorFrequency(LPDWORD frequency) = 0;
    virtual HRESULT GetScanLine(LPDWORD line) = 0;
    virtual HRESULT GetVerticalBlankStatus(BOOL* inBlank) = 0;
    virtual HRESULT Initialize(GUID* driver) = 0;
    virtual HRESULT GetSurfaceFromDC(HDC dc, IDirectDrawSurface7** surface) = 0;
    virtual HRESULT GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 identifier, DWORD flags) = 0;
    virtual HRESULT StartModeTest(LPSIZE modes, DWORD count, DWORD flags) = 0;
    virtual HRESULT EvaluateMode(DWORD flags, DWORD* timeout) = 0;
};

struct IDirectDrawClipper : IUnknown {
    // GetHWnd hands back the window that SetHWnd stored.
    virtual HRESULT GetHWnd(HWND* window) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

    virtual HRESULT GetClipList(LPRECT rect, LPRGNDATA list, LPDWORD size) = 0;
    virtual HRESULT Initialize(LPDIRECTDRAW directDraw, DWORD flags) = 0;
    virtual HRESULT IsClipListChanged(BOOL* changed) = 0;
    virtual HRESULT SetClipList(LPRGNDATA list, DWORD flags) = 0;
};

struct IDirectDrawSurface7 : IUnknown {
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) = 0;
    // In DirectX a null destRect covers the whole destination. With DDBLT_COLORFILL the source is
    // null and fx supplies the value.
    virtual HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface7* surface) = 0;
    // By DirectX's rules a null target flips to the next surface in the chain. DDFLIP_ flags
    // control waiting.
    virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) = 0;
    virtual HRESULT GetCaps(DDSCAPS2* caps) = 0;
    virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;
    // GetDC pairs with ReleaseDC. Between the two calls the context can be read with GetPixel,
    // declared at the end.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
    // DD_OK while the surface is usable, DDERR_SURFACELOST after its memory was taken away.
    // Restore brings it back.
    virtual HRESULT IsLost() = 0;
    // A null rect locks the whole surface. desc receives lpSurface and lPitch, and pixel (x, y)
    // lies at lpSurface + y·lPitch + x·bytes per pixel. With an R5G6B5 pitch of 1280, (10, 2) is
    // at byte 2560 + 20 = 2580. Each Lock is paired with an Unlock.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;

    virtual HRESULT AddOverlayDirtyRect(LPRECT rect) = 0;
    virtual HRESULT BltBatch(LPDDBLTBATCH batch, DWORD count, DWORD flags) = 0;
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, LPRECT sourceRect, DWORD flags) = 0;
    virtual HRESULT EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK7 callback) = 0;
    virtual HRESULT EnumOverlayZOrders(DWORD flags, LPVOID context, LPDDENUMSURFACESCALLBACK7 callback) = 0;
    virtual HRESULT GetBltStatus(DWORD flags) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT GetFlipStatus(DWORD flags) = 0;
    virtual HRESULT GetOverlayPosition(LPLONG x, LPLONG y) = 0;
    virtual HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) = 0;
    virtual HRESULT Initialize(LPDIRECTDRAW directDraw, DDSURFACEDESC2* desc) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetOverlayPosition(LONG x, LONG y) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
    virtual HRESULT UpdateOverlay(LPRECT sourceRect, IDirectDrawSurface7* target, LPRECT targetRect, DWORD flags,
                                  LPDDOVERLAYFX fx) = 0;
    virtual HRESULT UpdateOverlayDisplay(DWORD flags) = 0;
    virtual HRESULT UpdateOverlayZOrder(DWORD flags, IDirectDrawSurface7* reference) = 0;
    virtual HRESULT GetDDInterface(LPVOID* directDraw) = 0;
    virtual HRESULT PageLock(DWORD flags) = 0;
    virtual HRESULT PageUnlock(DWORD flags) = 0;
    virtual HRESULT SetSurfaceDesc(DDSURFACEDESC2* desc, DWORD flags) = 0;
    virtual HRESULT SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) = 0;
    virtual HRESULT GetPrivateData(REFGUID tag, LPVOID buffer, LPDWORD size) = 0;
    virtual HRESULT FreePrivateData(REFGUID tag) = 0;
    virtual HRESULT GetUniquenessValue(LPDWORD value) = 0;
    virtual HRESULT ChangeUniquenessValue() = 0;
    virtual HRESULT SetPriority(DWORD priority) = 0;
    virtual HRESULT GetPriority(LPDWORD priority) = 0;
    virtual HRESULT SetLOD(DWORD lod) = 0;
    virtual HRESULT GetLOD(LPDWORD lod) = 0;
};

struct IDirect3DDevice7;
struct IDirect3DVertexBuffer7;

struct IDirect3D7 : IUnknown {
    virtual HRESULT CreateDevice(REFCLSID device, IDirectDrawSurface7* renderTarget, IDirect3DDevice7** out) = 0;
    virtual HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** out, DWORD flags) = 0;
    // Calls back once per depth format, each marked DDPF_ZBUFFER, until the callback returns
    // D3DENUMRET_CANCEL.
    virtual HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;

    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) = 0;
    virtual HRESULT EvictManagedTextures() = 0;
};

struct IDirect3DDevice7 : IUnknown {
    // By DirectX's rules drawing happens between BeginScene and EndScene. D3DERR_SCENE_IN_SCENE
    // and D3DERR_SCENE_NOT_IN_SCENE name the two ways of getting this pair out of order.
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(D3DVIEWPORT7* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT7* viewport) = 0;
    // The values come from the D3DRENDERSTATE_ list and the value sets that follow it.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
    // In DirectX a null texture clears the stage's binding.
    virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) = 0;
    virtual HRESULT SetRenderTarget(IDirectDrawSurface7* surface, DWORD flags) = 0;
    virtual HRESULT GetRenderTarget(IDirectDrawSurface7** surface) = 0;
    virtual HRESULT PreLoad(IDirectDrawSurface7* texture) = 0;
    // count is in vertices, laid out as fvf says. With D3DFVF_TLVERTEX and D3DPT_TRIANGLELIST, for
    // example, 6 vertices of 32 bytes each are 192 bytes and draw 2 triangles.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, DWORD flags) = 0;
    // start and count are vertex indices into the buffer. D3DERR_VERTEXBUFFERLOCKED names drawing
    // from a buffer that is still locked.
    virtual HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start, DWORD count,
                                    DWORD flags) = 0;

    virtual HRESULT GetCaps(D3DDEVICEDESC7* desc) = 0;
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
    virtual HRESULT GetDirect3D(IDirect3D7** direct3D) = 0;
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(D3DMATERIAL7* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL7* material) = 0;
    virtual HRESULT SetLight(DWORD index, D3DLIGHT7* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT7* light) = 0;
    virtual HRESULT BeginStateBlock() = 0;
    virtual HRESULT EndStateBlock(LPDWORD block) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD count, WORD* indices,
                                         DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT SetClipStatus(D3DCLIPSTATUS* status) = 0;
    virtual HRESULT GetClipStatus(D3DCLIPSTATUS* status) = 0;
    virtual HRESULT DrawPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf, D3DDRAWPRIMITIVESTRIDEDDATA* data,
                                         DWORD count, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf, D3DDRAWPRIMITIVESTRIDEDDATA* data,
                                                DWORD count, WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD start,
                                           DWORD count, WORD* indices, DWORD indexCount, DWORD flags) = 0;
    virtual HRESULT ComputeSphereVisibility(D3DVECTOR* centers, D3DVALUE* radii, DWORD count, DWORD flags,
                                            DWORD* results) = 0;
    virtual HRESULT ValidateDevice(LPDWORD passes) = 0;
    virtual HRESULT ApplyStateBlock(DWORD block) = 0;
    virtual HRESULT CaptureStateBlock(DWORD block) = 0;
    virtual HRESULT DeleteStateBlock(DWORD block) = 0;
    virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, LPDWORD block) = 0;
    virtual HRESULT Load(IDirectDrawSurface7* target, POINT* at, IDirectDrawSurface7* source, RECT* sourceRect,
                         DWORD flags) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enabled) = 0;
    virtual HRESULT SetClipPlane(DWORD index, D3DVALUE* plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, D3DVALUE* plane) = 0;
    virtual HRESULT GetInfo(DWORD id, void* info, DWORD size) = 0;
};

struct IDirect3DVertexBuffer7 : IUnknown {
    // DDLOCK_DISCARDCONTENTS hands out memory whose contents are undefined (not what was written
    // before); DDLOCK_NOOVERWRITE and plain locks keep the data.
    virtual HRESULT Lock(DWORD flags, void** data, DWORD* size) = 0;
    // Ends the access that Lock opened. data is not to be used afterwards.
    virtual HRESULT Unlock() = 0;
    // Fills desc with the caps, vertex format and vertex count the buffer was created with.
    virtual HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) = 0;

    virtual HRESULT ProcessVertices(DWORD operations, DWORD targetIndex, DWORD count, IDirect3DVertexBuffer7* source,
                                    DWORD sourceIndex, IDirect3DDevice7* device, DWORD flags) = 0;
    virtual HRESULT Optimize(IDirect3DDevice7* device, DWORD flags) = 0;
    virtual HRESULT ProcessVerticesStrided(DWORD operations, DWORD targetIndex, DWORD count,
                                           D3DDRAWPRIMITIVESTRIDEDDATA* data, DWORD fvf, IDirect3DDevice7* device,
                                           DWORD flags) = 0;
};

// The records keep the sizes their users count on.
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT");
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX");
// 16 floats of 4 bytes make 64.
static_assert(sizeof(D3DMATRIX) == 64, "D3DMATRIX");
static_assert(sizeof(D3DVIEWPORT7) == 24, "D3DVIEWPORT7");
static_assert(sizeof(D3DLVERTEX) == 32, "D3DLVERTEX");
// Four DWORDs: dwSize, dwCaps, dwFVF and dwNumVertices.
static_assert(sizeof(D3DVERTEXBUFFERDESC) == 16, "D3DVERTEXBUFFERDESC");

// Pointer aliases under DirectX's LP names, equivalent to the plain pointer types.
typedef IDirectDraw7* LPDIRECTDRAW7;
typedef IDirectDrawSurface7* LPDIRECTDRAWSURFACE7;
typedef IDirectDrawClipper* LPDIRECTDRAWCLIPPER;
typedef IDirect3D7* LPDIRECT3D7;
typedef IDirect3DDevice7* LPDIRECT3DDEVICE7;
typedef IDirect3DVertexBuffer7* LPDIRECT3DVERTEXBUFFER7;
typedef DDSURFACEDESC2* LPDDSURFACEDESC2;
typedef DDPIXELFORMAT* LPDDPIXELFORMAT;

// By DirectX's convention this value is cast to GUID* and passed as the driver, to ask for
// emulation alone.
#define DDCREATE_EMULATIONONLY 2L

// Our software device under DirectX's name (d3d7::CreateSoftwareDirectDraw).
HRESULT DirectDrawCreateEx(GUID* driver, void** directDraw, REFIID iid, IUnknown* outer);

// ---- The GDI read of a surface's device context ------------------------------------------------

typedef DWORD COLORREF; // 0x00BBGGRR
// A real COLORREF keeps its top byte zero, so 0xFFFFFFFF cannot be confused with a colour.
const COLORREF CLR_INVALID = 0xFFFFFFFF;
#ifndef GetRValue
// The red byte is lowest, so 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The guard keeps
// any definition already made.
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#endif

// Reads a pixel through a device context from IDirectDrawSurface7::GetDC; CLR_INVALID outside
// the surface or for any other context.
COLORREF GetPixel(HDC dc, int x, int y);
