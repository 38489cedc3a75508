// DirectDraw in memory: creation rules, Lock and pitch, colour fill and copies, GetPixel through
// GetDC, attachments, reference counts and the video-memory report.
#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/D3D7Helpers.h"

using namespace d3d7test;

namespace {

using D3D7Surface = OnEachDevice<DirectDrawTest>;

TEST_P(D3D7Surface, CreationIsRefusedForBadRequests) {
    DDSURFACEDESC2 good = Describe(8, 8, X8R8G8B8(), DDSCAPS_OFFSCREENPLAIN);
    IDirectDrawSurface7* surface = reinterpret_cast<IDirectDrawSurface7*>(1);
    EXPECT_EQ(ddraw->CreateSurface(nullptr, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface, nullptr) << "the out pointer is cleared on failure";
    EXPECT_EQ(ddraw->CreateSurface(&good, nullptr, nullptr), DDERR_INVALIDPARAMS);

    struct Case {
        const char* what;
        DDSURFACEDESC2 desc;
        HRESULT expected;
    };
    std::vector<Case> cases;
    DDSURFACEDESC2 d = good;
    d.dwSize = 100;
    cases.push_back({"wrong record size", d, DDERR_INVALIDPARAMS});
    d = good;
    d.dwFlags &= ~DDSD_WIDTH;
    cases.push_back({"no width", d, DDERR_INVALIDPARAMS});
    d = good;
    d.dwWidth = 0;
    cases.push_back({"zero width", d, DDERR_INVALIDPARAMS});
    cases.push_back({"A1R5G5B5 is not a format of this device",
                     Describe(8, 8, Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000), DDSCAPS_TEXTURE), DDERR_INVALIDPIXELFORMAT});
    cases.push_back({"a texture format as render target", Describe(8, 8, A8R8G8B8(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE),
                     DDERR_INVALIDPIXELFORMAT});
    cases.push_back({"managed plain surface", Describe(8, 8, X8R8G8B8(), DDSCAPS_OFFSCREENPLAIN, DDSCAPS2_TEXTUREMANAGE),
                     DDERR_INVALIDCAPS});
    DDPIXELFORMAT bareZ{};
    bareZ.dwSize = sizeof(bareZ);
    bareZ.dwFlags = DDPF_ZBUFFER;
    cases.push_back({"Z buffer record without a depth", Describe(8, 8, bareZ, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY),
                     DDERR_INVALIDPIXELFORMAT});
    DDSURFACEDESC2 primary{};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    primary.dwWidth = primary.dwHeight = 8;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    cases.push_back({"primary with a size", primary, DDERR_INVALIDPARAMS});
    primary.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    primary.dwBackBufferCount = 1;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    cases.push_back({"flip chain without exclusive mode", primary, DDERR_NOEXCLUSIVEMODE});

    for (Case& c : cases) {
        IDirectDrawSurface7* made = nullptr;
        EXPECT_EQ(ddraw->CreateSurface(&c.desc, &made, nullptr), c.expected) << c.what;
        EXPECT_EQ(made, nullptr) << c.what;
    }
}

TEST_P(D3D7Surface, PrimaryNeedsACooperativeLevelAndIsMadeOnce) {
    void* object = nullptr;
    ASSERT_EQ(d3d7::CreateSoftwareDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    auto* fresh = static_cast<IDirectDraw7*>(object);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface7* primary = nullptr;
    EXPECT_EQ(fresh->CreateSurface(&desc, &primary, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    fresh->Release();

    ASSERT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
    IDirectDrawSurface7* second = nullptr;
    EXPECT_EQ(ddraw->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // A windowed primary is the screen: it cannot be locked, and without a window a copy to it
    // goes nowhere.
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    EXPECT_EQ(primary->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_CANTLOCKSURFACE);
    primary->Release();
    ASSERT_EQ(ddraw->CreateSurface(&desc, &second, nullptr), DD_OK) << "a new primary once the old one is gone";
    second->Release();
}

TEST_P(D3D7Surface, DirectDrawCreationChecksItsArguments) {
    void* object = nullptr;
    EXPECT_EQ(d3d7::CreateSoftwareDirectDraw(nullptr, nullptr, IID_IDirectDraw7, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d7::CreateSoftwareDirectDraw(nullptr, &object, IID_IDirect3D7, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d3d7::CreateSoftwareDirectDraw(nullptr, &object, IID_IDirectDraw7,
                                             reinterpret_cast<IUnknown*>(ddraw)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS)
        << "exclusive mode needs a window";
    EXPECT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    EXPECT_EQ(ddraw->SetDisplayMode(800, 600, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DD_OK);
}

// Odd widths whose rows are not a whole number of 16-byte units: the pitch is what separates
// rows, and a locked rectangle starts at its own corner.
TEST_P(D3D7Surface, LockGivesPitchAndTheRectanglesCorner) {
    struct Case {
        DDPIXELFORMAT format;
        int bytes;
    };
    for (const Case& c : {Case{R5G6B5(), 2}, Case{X8R8G8B8(), 4}, Case{A4R4G4B4(), 2}}) {
        IDirectDrawSurface7* surface = Make(33, 5, c.format, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE);
        ASSERT_NE(surface, nullptr);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_GE(desc.lPitch, 33 * c.bytes);
        EXPECT_EQ(desc.dwWidth, 33u);
        EXPECT_EQ(desc.dwHeight, 5u);
        EXPECT_TRUE(desc.dwFlags & DDSD_PITCH);
        EXPECT_TRUE(desc.dwFlags & DDSD_LPSURFACE);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, DWORD(c.bytes * 8));
        auto* base = static_cast<uint8_t*>(desc.lpSurface);
        // Each row's last pixel gets the row number; written through the pitch they must not
        // land on one another.
        for (int y = 0; y < 5; ++y) std::memcpy(base + y * desc.lPitch + 32 * c.bytes, &y, size_t(c.bytes));

        DDSURFACEDESC2 again{};
        again.dwSize = sizeof(again);
        EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
        EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

        RECT rect{32, 2, 33, 5};
        ASSERT_EQ(surface->Lock(&rect, &again, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_EQ(again.lPitch, desc.lPitch);
        EXPECT_EQ(static_cast<uint8_t*>(again.lpSurface), base + 2 * desc.lPitch + 32 * c.bytes);
        uint32_t value = 0;
        std::memcpy(&value, again.lpSurface, size_t(c.bytes));
        EXPECT_EQ(value, 2u);
        surface->Unlock(nullptr);

        RECT outside{30, 0, 34, 1};
        EXPECT_EQ(surface->Lock(&outside, &again, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
        RECT inverted{5, 0, 4, 1};
        EXPECT_EQ(surface->Lock(&inverted, &again, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
        surface->Release();
    }
}

TEST_P(D3D7Surface, ColourFillWritesTheRawValueInsideTheClippedRectangle) {
    for (DDPIXELFORMAT format : {R5G6B5(), X8R8G8B8()}) {
        IDirectDrawSurface7* surface = Target(10, 6, format);
        FillRaw(surface, 0x1234);
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = format.dwRGBBitCount == 16 ? 0xF81F : 0x00ABCDEF;
        // Reaches past the right and bottom edges: clipped to the surface.
        RECT rect{7, 4, 20, 9};
        ASSERT_EQ(surface->Blt(&rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        // The OpenGL device keeps no unused byte: an X8R8G8B8 surface reads it back as 0xFF, the
        // value every draw of the software device writes there, whatever a raw fill gave it.
        const uint32_t kept = OnOpenGL() && format.dwRGBBitCount == 32 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                bool inside = x >= 7 && y >= 4;
                EXPECT_EQ(Raw(surface, x, y) & kept, (inside ? fx.dwFillColor : 0x1234u) & kept) << x << "," << y;
            }
        RECT offSurface{-30, -30, -20, -20};
        EXPECT_EQ(surface->Blt(&offSurface, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
        RECT inverted{5, 5, 4, 6};
        EXPECT_EQ(surface->Blt(&inverted, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
        fx.dwSize = 64;
        EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDPARAMS);
        EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
        surface->Release();
    }
}

TEST_P(D3D7Surface, CopyClipsTheDestinationAndConvertsFormats) {
    IDirectDrawSurface7* source = Target(4, 4, R5G6B5());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetRaw(source, x, y, uint32_t((x + 1) << 11 | (y + 1)));

    // Same format, the destination hanging over the left and top edges by two pixels: the
    // source's first two rows and columns fall off with it.
    IDirectDrawSurface7* same = Target(6, 6, R5G6B5());
    RECT dest{-2, -2, 2, 2};
    ASSERT_EQ(same->Blt(&dest, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Raw(same, 0, 0), uint32_t(3 << 11 | 3));
    EXPECT_EQ(Raw(same, 1, 0), uint32_t(4 << 11 | 3));
    EXPECT_EQ(Raw(same, 1, 1), uint32_t(4 << 11 | 4));
    EXPECT_EQ(Raw(same, 2, 0), 0u);

    // Into X8R8G8B8 the channels widen by bit replication.
    IDirectDrawSurface7* wide = Target(4, 4, X8R8G8B8());
    RECT from{3, 3, 4, 4};
    RECT to{0, 0, 1, 1};
    ASSERT_EQ(wide->Blt(&to, source, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Raw(wide, 0, 0) & 0xFFFFFF, uint32_t(0x21 << 16 | 0x00 << 8 | 0x21)) << "4 -> 0x21 on 5 bits";

    // Stretched twice as large: each source pixel covers two by two.
    IDirectDrawSurface7* big = Target(8, 8, R5G6B5());
    ASSERT_EQ(big->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Raw(big, 7, 7), uint32_t(4 << 11 | 4));
    EXPECT_EQ(Raw(big, 2, 1), uint32_t(2 << 11 | 1));

    RECT outside{0, 0, 5, 4};
    EXPECT_EQ(big->Blt(nullptr, source, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(big->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    source->Unlock(nullptr);
    for (IDirectDrawSurface7* s : {source, same, wide, big}) s->Release();
}

// GetPixel answers 0x00BBGGRR with narrow channels widened by bit replication.
TEST_P(D3D7Surface, GetPixelThroughGetDCReadsEveryFormat) {
    struct Case {
        const char* name;
        DDPIXELFORMAT format;
        uint32_t raw;
        COLORREF expected;
    };
    const Case cases[] = {
        {"R5G6B5", R5G6B5(), 0xF800 | 0x0020 | 0x0001, 0x0804FF},
        {"X1R5G5B5", X1R5G5B5(), 0x0400 | 0x03E0 | 0x0010, 0x84FF08},
        {"A4R4G4B4", A4R4G4B4(), 0x71E5, 0x55EE11},
        {"X8R8G8B8", X8R8G8B8(), 0x00123456, 0x563412},
        {"A8R8G8B8", A8R8G8B8(), 0x80ABCDEF, 0xEFCDAB},
    };
    for (const Case& c : cases) {
        IDirectDrawSurface7* surface = Make(3, 2, c.format, DDSCAPS_TEXTURE);
        SetRaw(surface, 2, 1, c.raw);
        HDC dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), DD_OK) << c.name;
        EXPECT_EQ(GetPixel(dc, 2, 1), c.expected & 0xFFFFFF) << c.name;
        EXPECT_EQ(GetPixel(dc, 0, 0), 0u) << c.name;
        EXPECT_EQ(GetPixel(dc, 3, 1), CLR_INVALID) << c.name;
        EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID) << c.name;
        HDC second = nullptr;
        EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED) << c.name;
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY) << c.name;
        EXPECT_EQ(surface->ReleaseDC(dc), DD_OK) << c.name;
        EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC) << c.name;
        EXPECT_EQ(GetPixel(dc, 2, 1), CLR_INVALID) << c.name << ": a released context reads nothing";
        surface->Release();
    }
}

TEST_P(D3D7Surface, ZBufferAttachesOnceToASurfaceOfItsSize) {
    IDirectDrawSurface7* target = Target(16, 8, R5G6B5());
    DDSURFACEDESC2 zdesc{};
    zdesc.dwSize = sizeof(zdesc);
    zdesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    zdesc.dwWidth = 16;
    zdesc.dwHeight = 8;
    zdesc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    zdesc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    zdesc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    zdesc.ddpfPixelFormat.dwZBufferBitDepth = 16;
    zdesc.ddpfPixelFormat.dwZBitMask = 0xFFFF;
    IDirectDrawSurface7* z = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&zdesc, &z, nullptr), DD_OK);
    zdesc.dwWidth = 15;
    IDirectDrawSurface7* narrow = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&zdesc, &narrow, nullptr), DD_OK);

    EXPECT_EQ(target->AddAttachedSurface(narrow), DDERR_CANNOTATTACHSURFACE);
    EXPECT_EQ(target->AddAttachedSurface(target), DDERR_CANNOTATTACHSURFACE);
    ASSERT_EQ(target->AddAttachedSurface(z), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);

    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* found = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&caps, &found), DD_OK);
    EXPECT_EQ(found, z);
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* missing = z;
    EXPECT_EQ(target->GetAttachedSurface(&caps, &missing), DDERR_NOTFOUND);
    EXPECT_EQ(missing, nullptr);

    // References: ours, the attachment's and GetAttachedSurface's. Releasing the target gives
    // back the attachment's.
    EXPECT_EQ(z->AddRef(), 4u);
    EXPECT_EQ(z->Release(), 3u);
    EXPECT_EQ(found->Release(), 2u);
    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(z->Release(), 0u);
    narrow->Release();
}

TEST_P(D3D7Surface, ReleasingTheLastReferenceFreesAndChildrenKeepDirectDrawAlive) {
    int before = d3d7::LiveObjectCount();
    IDirectDrawSurface7* surface = Target(4, 4, X8R8G8B8());
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(ddraw->CreateClipper(0, &clipper, nullptr), DD_OK);
    EXPECT_EQ(d3d7::LiveObjectCount(), before + 2);
    ASSERT_EQ(surface->SetClipper(clipper), DD_OK);
    EXPECT_EQ(clipper->Release(), 1u) << "the surface keeps its clipper";
    IDirectDrawClipper* back = nullptr;
    ASSERT_EQ(surface->GetClipper(&back), DD_OK);
    EXPECT_EQ(back, clipper);
    back->Release();

    void* d3d = nullptr;
    ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &d3d), DD_OK);
    void* again = nullptr;
    ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &again), DD_OK);
    EXPECT_EQ(d3d, again) << "one Direct3D per DirectDraw";
    EXPECT_EQ(static_cast<IDirect3D7*>(again)->Release(), 1u);
    void* unknown = nullptr;
    EXPECT_EQ(ddraw->QueryInterface(IID_IDirectDrawSurface7, &unknown), E_NOINTERFACE);

    // The surface and Direct3D hold the DirectDraw object: the program's reference is not the
    // last one.
    EXPECT_EQ(ddraw->Release(), 2u);
    EXPECT_EQ(static_cast<IDirect3D7*>(d3d)->Release(), 0u);
    EXPECT_EQ(surface->AddRef(), 2u);
    EXPECT_EQ(surface->Release(), 1u);
    int withSurface = d3d7::LiveObjectCount();
    EXPECT_EQ(surface->Release(), 0u);
    // Surface, clipper and the DirectDraw object all went with the last reference.
    EXPECT_EQ(d3d7::LiveObjectCount(), withSurface - 3);
    ddraw = nullptr;
}

TEST_P(D3D7Surface, VideoMemoryIsAnErrorUnlessATestReportsAnAmount) {
    DDSCAPS2 caps{DDSCAPS_VIDEOMEMORY, 0, 0, 0};
    DWORD total = 7, free = 7;
    EXPECT_TRUE(FAILED(ddraw->GetAvailableVidMem(&caps, &total, &free)));
    d3d7::SetReportedVideoMemory(true, 33554432);
    EXPECT_EQ(ddraw->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    EXPECT_EQ(total, 33554432u);
    d3d7::SetReportedVideoMemory(false);
    EXPECT_TRUE(FAILED(ddraw->GetAvailableVidMem(&caps, &total, nullptr)));
}

TEST_P(D3D7Surface, OnlyTheSoftwareDeviceIsOfferedWithOnePlainZFormat) {
    void* object = nullptr;
    ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
    auto* d3d = static_cast<IDirect3D7*>(object);
    struct Found {
        int calls = 0;
        DDPIXELFORMAT format{};
    } found;
    auto callback = [](DDPIXELFORMAT* format, void* context) -> HRESULT {
        auto* f = static_cast<Found*>(context);
        ++f->calls;
        f->format = *format;
        return D3DENUMRET_OK;
    };
    IDirectDrawSurface7* target = Target(8, 8, R5G6B5());
    for (const GUID* refused : {&IID_IDirect3DTnLHalDevice, &IID_IDirect3DHALDevice, &IID_IDirect3DMMXDevice}) {
        EXPECT_TRUE(FAILED(d3d->EnumZBufferFormats(*refused, callback, &found)));
        IDirect3DDevice7* device = reinterpret_cast<IDirect3DDevice7*>(1);
        EXPECT_TRUE(FAILED(d3d->CreateDevice(*refused, target, &device)));
        EXPECT_EQ(device, nullptr);
    }
    EXPECT_EQ(found.calls, 0);
    ASSERT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DRGBDevice, callback, &found), D3D_OK);
    EXPECT_EQ(found.calls, 1);
    EXPECT_EQ(found.format.dwSize, 32u);
    EXPECT_EQ(found.format.dwFlags, DDPF_ZBUFFER);
    EXPECT_EQ(found.format.dwZBufferBitDepth, 16u);

    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
    EXPECT_EQ(target->AddRef(), 3u) << "the device holds its render target";
    target->Release();
    device->Release();
    IDirectDrawSurface7* texture = Texture(8, 8, A8R8G8B8());
    EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, texture, &device), DDERR_INVALIDCAPS);
    texture->Release();
    EXPECT_EQ(target->Release(), 0u);
    d3d->Release();
}

INSTANTIATE_TEST_SUITE_P(Devices, D3D7Surface, ::testing::ValuesIn(kDevices), DeviceCaseName);

} // namespace
