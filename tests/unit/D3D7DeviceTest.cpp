// The software device on memory targets: clears, states, transforms and the viewport, clipping,
// culling, what it refuses, scenes, and vertex buffers locked as the sprite batch locks them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d7/ColorRules.h"
#include "platform/d3d7/Objects.h"
#include "platform/d3d7/Performance.h"
#include "tests/unit/D3D7Helpers.h"
#include "tests/unit/D3D7Spies.h"

using namespace d3d7test;

namespace {

// Rgb drops alpha, so tests compare against this colour masked to 0xFFFFFF.
const D3DCOLOR kBackground = 0xFF102030;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}
// Row vectors are multiplied on the left, so the translation goes in the fourth row (_41, _42) and
// v · M adds (x, y).
D3DMATRIX Translation(float x, float y) {
    D3DMATRIX m = Identity();
    m._41 = x, m._42 = y;
    return m;
}

// Holds the Direct3D object, the render target and the device of one test. Each test calls Open,
// or builds them itself, before using them. TearDown releases them and nulls the pointers, which
// lets a test call TearDown and SetUp itself between cases while the framework's final TearDown
// stays harmless.
class D3D7DeviceFixture : public DirectDrawTest {
protected:
    // Gets IDirect3D7 from the base's DirectDraw, makes a memory render target of the given format
    // and creates the RGB device on it. It keeps the size for Camera and for the pixel loops.
    void Open(int width, int height, const DDPIXELFORMAT& format) {
        void* object = nullptr;
        ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
        d3d = static_cast<IDirect3D7*>(object);
        target = Target(width, height, format);
        ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, target, &device), D3D_OK);
        this->width = width;
        this->height = height;
    }
    // The device goes first because it holds its target. The zero count checks that nothing else
    // still holds the device. A test that releases the device itself nulls it so that this check
    // is skipped.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (target) target->Release();
        if (d3d) d3d->Release();
        device = nullptr, target = nullptr, d3d = nullptr;
        DirectDrawTest::TearDown();
    }

    // The engine's 2D camera: world (x, -y) is the pixel (x, y).
    void Camera() {
        // x is scaled by 2/width and y by 2/height, so a span of width pixels covers clip range 2.
        // Depth z/200 + 0.5 maps world z from -100..100 into 0..1, and w stays 1.
        D3DMATRIX projection{};
        projection._11 = 2.0f / float(width);
        projection._22 = 2.0f / float(height);
        projection._33 = 1.0f / 200.0f;
        projection._43 = 0.5f;
        projection._44 = 1.0f;
        // The view moves world (0, 0) to (-w/2, h/2), which projects to clip (-1, 1), the top-left
        // corner. For width 64: -32 × 2/64 = -1.
        D3DMATRIX view = Translation(-float(width / 2), float(height / 2));
        ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
        ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view), D3D_OK);
        // Culling is off so that sprites draw whatever their winding.
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);
    }
    void ClearTarget() { ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK); }
    // The target's pixel as 0xRRGGBB.
    uint32_t Rgb(int x, int y) {
        uint32_t raw = Raw(target, x, y);
        return (IsSixteen() ? d3d7::FromR5G6B5(raw) : raw) & 0xFFFFFF;
    }
    bool IsSixteen() {
        DDPIXELFORMAT pf{};
        target->GetPixelFormat(&pf);
        return pf.dwRGBBitCount == 16;
    }
    // Stage 0 as the engine sets it: texture times diffuse, colour and alpha.
    void Modulate() {
        // Only the alpha operation is set here; the colour operation keeps its stage-0 default.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }

    IDirect3D7* d3d = nullptr;
    IDirectDrawSurface7* target = nullptr;
    IDirect3DDevice7* device = nullptr;
    int width = 0;
    int height = 0;
};
using D3D7Device = OnEachDevice<D3D7DeviceFixture>;

// Fields in D3DLVERTEX order: position, reserved, diffuse, specular, texture coordinates. Only z,
// u and v have defaults.
D3DLVERTEX L(float x, float y, D3DCOLOR colour, float u = 0, float v = 0, float z = 0) {
    return D3DLVERTEX{x, y, z, 0, colour, 0, u, v};
}
// Pre-transformed vertices at depth 0.5 with rhw 1, so screen positions are used as given.
D3DTLVERTEX T(float x, float y, D3DCOLOR colour) { return D3DTLVERTEX{x, y, 0.5f, 1.0f, colour, 0, 0, 0}; }

TEST_P(D3D7Device, ClearFillsRectanglesWhereTheyMeetTheViewport) {
    for (DDPIXELFORMAT format : {X8R8G8B8(), R5G6B5()}) {
        Open(48, 32, format);
        // Clearing without rectangles covers the viewport x 8..39, y 4..27. The rectangles are cut
        // to it, so the first one only reaches x 8..11, y 4..9.
        D3DVIEWPORT7 viewport{8, 4, 32, 24, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
        FillRaw(target, 0);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080, 1.0f, 0), D3D_OK);
        D3DRECT rects[2] = {{0, 0, 12, 10}, {30, 20, 33, 22}};
        ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        // 0x80 narrows to 16 of 31 and 32 of 63, which widen back to 0x84 and 0x82.
        uint32_t grey = format.dwRGBBitCount == 16 ? 0x848284 : 0x808080;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                bool inViewport = x >= 8 && x < 40 && y >= 4 && y < 28;
                bool red = inViewport && ((x < 12 && y < 10) || (x >= 30 && x < 33 && y >= 20 && y < 22));
                uint32_t expected = red ? 0xFF0000 : inViewport ? grey : 0;
                ASSERT_EQ(Rgb(x, y), expected) << format.dwRGBBitCount << " bits at " << x << "," << y;
            }
        if (format.dwRGBBitCount == 16) {
            // Grey 0x80 narrows to 16, 32 and 16, which packs to 16<<11 | 32<<5 | 16 = 0x8410.
            EXPECT_EQ(Raw(target, 20, 20), 0x8410u);
        }
        // The target has no depth or stencil surface attached, so clearing either is refused. So
        // are no flags at all, and a count with no rectangles.
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_ZBUFFER_NOTPRESENT);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_STENCILBUFFER_NOTPRESENT);
        EXPECT_EQ(device->Clear(0, nullptr, 0, 0, 1.0f, 0), DDERR_INVALIDPARAMS);
        EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), DDERR_INVALIDPARAMS);
        // Each format starts again with a fresh DirectDraw object.
        TearDown();
        SetUp();
    }
}

TEST_P(D3D7Device, ClearOfTheAttachedZBufferWritesTheScaledDepth) {
    DDSURFACEDESC2 zdesc{};
    zdesc.dwSize = sizeof(zdesc);
    zdesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    zdesc.dwWidth = 16;
    zdesc.dwHeight = 16;
    // A 16-bit Z buffer in system memory, attached before the device is made so that the device
    // finds it.
    zdesc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
    zdesc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    zdesc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
    zdesc.ddpfPixelFormat.dwZBufferBitDepth = 16;
    zdesc.ddpfPixelFormat.dwZBitMask = 0xFFFF;
    IDirectDrawSurface7* z = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(&zdesc, &z, nullptr), DD_OK);
    IDirectDrawSurface7* withZ = Target(16, 16, R5G6B5());
    ASSERT_EQ(withZ->AddAttachedSurface(z), DD_OK);
    void* object = nullptr;
    ASSERT_EQ(ddraw->QueryInterface(IID_IDirect3D7, &object), DD_OK);
    d3d = static_cast<IDirect3D7*>(object);
    ASSERT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, withZ, &device), D3D_OK);
    // The 7 is a sentinel: a GetRenderState that wrote nothing would fail the check.
    DWORD zEnable = 7;
    device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable);
    EXPECT_EQ(zEnable, D3DZB_TRUE) << "on by default with a Z buffer";
    D3DRECT half{0, 0, 16, 8};
    ASSERT_EQ(device->Clear(1, &half, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    // Depth 0.5 of 0xFFFF is 32767.5, which the clear stores as 0x8000. Rows from 8 on lie outside
    // the rectangle and keep 0.
    EXPECT_EQ(Raw(z, 3, 7), 0x8000u);
    EXPECT_EQ(Raw(z, 3, 8), 0u);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Raw(z, 15, 15), 0xFFFFu);
    // White in R5G6B5 is all 16 bits set.
    EXPECT_EQ(Raw(withZ, 15, 15), 0xFFFFu);
    // This test skips Open, so it releases its own objects. Nulling the device keeps TearDown from
    // releasing it again; d3d is left for TearDown.
    z->Release();
    device->Release();
    device = nullptr;
    withZ->Release();
}

TEST_P(D3D7Device, StatesStartAtDirect3DDefaultsAndKeepWhatIsSet) {
    Open(8, 8, X8R8G8B8());
    struct Default {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    for (Default d : {Default{D3DRENDERSTATE_ZENABLE, D3DZB_FALSE}, Default{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
                      Default{D3DRENDERSTATE_LIGHTING, TRUE}, Default{D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
                      Default{D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO}, Default{D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},
                      Default{D3DRENDERSTATE_CLIPPING, TRUE}, Default{D3DRENDERSTATE_COLORVERTEX, TRUE}}) {
        // The 12345 sentinel fails the comparison if GetRenderState writes nothing.
        DWORD value = 12345;
        ASSERT_EQ(device->GetRenderState(d.state, &value), D3D_OK);
        EXPECT_EQ(value, d.value) << "render state " << d.state;
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, D3DTOP_SELECTARG1);
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, D3DTOP_DISABLE);

    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    device->GetRenderState(D3DRENDERSTATE_SRCBLEND, &value);
    EXPECT_EQ(value, D3DBLEND_SRCALPHA);
    // The older address state sets both directions.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP), D3D_OK);
    for (D3DTEXTURESTAGESTATETYPE state : {D3DTSS_ADDRESSU, D3DTSS_ADDRESSV}) {
        device->GetTextureStageState(0, state, &value);
        EXPECT_EQ(value, D3DTADDRESS_CLAMP);
    }
    // Each index is one past what the device accepts. The viewport fails because 4 + 5 exceeds the
    // target's width of 8.
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(D3D_MAXRENDERSTATES), 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetTextureStageState(D3DDP_MAXTEXCOORD, D3DTSS_ADDRESS, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(device->SetTransform(D3DTRANSFORMSTATETYPE(4), nullptr), DDERR_INVALIDPARAMS);
    D3DVIEWPORT7 tooWide{4, 0, 5, 8, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&tooWide), DDERR_INVALIDPARAMS);
}

// v' = v · W · V · P, then x = X + (x/w + 1)·Width/2 and y = Y + (1 − y/w)·Height/2.
TEST_P(D3D7Device, TransformsComposeInRowVectorOrderThenMapThroughTheViewport) {
    Open(64, 48, X8R8G8B8());
    Camera();
    D3DMATRIX world = Translation(3, -4);
    D3DMATRIX view{};
    view._11 = view._22 = 2;
    view._33 = view._44 = 1;
    view._41 = -32, view._42 = 24; // scale by two, then the camera's shift
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view), D3D_OK);
    D3DMATRIX read{};
    // GetTransform returns the view exactly as set, not combined with the other matrices.
    ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_VIEW, &read), D3D_OK);
    EXPECT_EQ(read._11, 2.0f);
    EXPECT_EQ(read._41, -32.0f);

    ClearTarget();
    D3DLVERTEX point = L(0, 0, 0xFFFFFFFF);
    // Projected, (-26, 16) becomes clip (-0.8125, 0.667). The viewport maps that to (0.1875 × 32,
    // 0.333 × 24), which is (6, 8).
    ASSERT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_LVERTEX, &point, 1, 0), D3D_OK);
    // World first: (3, -4), scaled (6, -8), shifted (-26, 16): the pixel (6, 8). The other
    // order would give (3, 4).
    EXPECT_EQ(Rgb(6, 8), 0xFFFFFFu);
    EXPECT_EQ(Rgb(3, 4), kBackground & 0xFFFFFF);

    // A viewport in the middle of the target: clip space's corner (-1, 1) is its top-left pixel
    // and the centre its centre.
    D3DMATRIX identity = Identity();
    // With all three matrices the identity, positions are clip coordinates.
    for (D3DTRANSFORMSTATETYPE t : {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW, D3DTRANSFORMSTATE_PROJECTION})
        device->SetTransform(t, &identity);
    D3DVIEWPORT7 viewport{16, 8, 32, 32, 0.0f, 1.0f};
    // Clip (-1, 1) maps to (16, 8). The centre maps to (16 + 32/2, 8 + 32/2), which is (32, 24).
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    ClearTarget();
    D3DLVERTEX points[2] = {L(-1, 1, 0xFF0000FF), L(0, 0, 0xFF00FF00)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_LVERTEX, points, 2, 0), D3D_OK);
    EXPECT_EQ(Rgb(16, 8), 0x0000FFu);
    EXPECT_EQ(Rgb(32, 24), 0x00FF00u);
}

// Draws with every vertex inside the clip volume and no culling take a one-pass projection; with
// culling they take the general way through clipping. Under a perspective projection (w other than
// 1, different per vertex) and an off-centre viewport both give the same pixels. A draw this long
// is projected on every thread in runs of its own; a triangle outside the volume in the last run
// sends the whole draw the general way.
TEST_P(D3D7Device, TheOnePassProjectionMatchesTheGeneralWay) {
    Open(96, 80, X8R8G8B8());
    D3DMATRIX projection{};
    projection._11 = 1.5f, projection._22 = 1.25f;
    // With _44 left at 0, w is the vertex's z. Depth becomes 0.5 + 0.25/z, about 0.58 to 0.92 for
    // z in 0.6..3.
    projection._33 = 0.5f, projection._34 = 1.0f; // w = z
    projection._43 = 0.25f;
    ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection), D3D_OK);
    D3DVIEWPORT7 viewport{5, 3, 83, 71, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // With blending on, overlapping triangles give different pixels in a different order. Matching
    // pixels therefore show that every path keeps the draw order.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    std::vector<D3DLVERTEX> triangles;
    uint32_t seed = 7;
    // A fixed-seed linear congruential generator, so every run draws the same triangles. The top
    // 24 bits of the state give a fraction in [0, 1).
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 40; ++i) {
        const float z = next(0.6f, 3.0f);
        // x and y are scaled by z, so the division by w = z brings every depth back to a similar
        // screen spread. The 1.01 and 0.99 factors give each vertex of a triangle its own w.
        const float x = next(-0.5f, 0.5f) * z, y = next(-0.6f, 0.6f) * z;
        // Alpha 0x80 blends each triangle half over what lies beneath it.
        const D3DCOLOR colour = 0x80000000u | (uint32_t(i * 6151) & 0xFFFFFF);
        // Counter-clockwise on the screen, so that clockwise culling keeps them all.
        triangles.push_back(L(x, y, colour, 0, 0, z));
        triangles.push_back(L(x + next(0.05f, 0.4f) * z, y + next(-0.1f, 0.1f) * z, colour, 0, 0, z * 1.01f));
        triangles.push_back(L(x + next(-0.1f, 0.1f) * z, y + next(0.05f, 0.4f) * z, colour, 0, 0, z * 0.99f));
    }
    // Returns the whole target, row by row, after one draw of the full list under the given cull
    // mode.
    auto draw = [&](DWORD cull) {
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
        ClearTarget();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, triangles.data(),
                                        DWORD(triangles.size()), 0),
                  D3D_OK);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(Rgb(x, y));
        return pixels;
    };
    // Adds 74 copies of the first 40 triangles, for 3000 triangles in all. copy × 0x10204 stays
    // below 2^24, so the XOR changes only colour and alpha stays 0x80.
    for (int copy = 1; copy < 75; ++copy) // the same triangles in other colours: a draw long enough for runs
        for (size_t k = 0; k < 120; ++k) {
            triangles.push_back(triangles[k]);
            triangles.back().color ^= uint32_t(copy) * 0x10204u;
        }
    for (bool outside : {false, true}) {
        if (outside) // a triangle near the end behind the viewer, which clipping drops whole
            for (size_t k = triangles.size() - 90; k < triangles.size() - 87; ++k) triangles[k].z = -triangles[k].z;
        // Every triangle is counter-clockwise, so clockwise culling removes none of them but still
        // sends the draw the general way. This gives the reference image.
        const std::vector<uint32_t> general = draw(D3DCULL_CW);
        size_t drawn = 0;
        for (uint32_t p : general) drawn += p != (kBackground & 0xFFFFFF);
        // At least 1000 drawn pixels make sure the comparison is not between two nearly empty
        // images.
        EXPECT_GT(drawn, size_t(1000));
        for (int threads : {1, 2, 3}) {
            d3d7::SetWorkerThreads(threads);
            EXPECT_TRUE(draw(D3DCULL_NONE) == general) << threads << " threads, outside " << outside;
        }
        // The thread count goes back to 0 before the next pass and for the tests after this one.
        d3d7::SetWorkerThreads(0);
    }
}

// The engine's blit: a 32 x 32 strip in local space, moved by the world half a pixel up and
// left of (100, 50), covers the pixels 100..131 x 50..81, each showing its own texel.
TEST_P(D3D7Device, ASpriteQuadShowsEachTexelOnItsOwnPixel) {
    Open(160, 120, X8R8G8B8());
    Camera();
    Modulate();
    IDirectDrawSurface7* texture = Texture(32, 32, A8R8G8B8());
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) SetRaw(texture, x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x80);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Clamping keeps samples at the quad's edges from wrapping to the opposite side of the
    // texture.
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    D3DMATRIX world = Translation(100 - 0.5f, 0.5f - 50);
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);

    D3DLVERTEX strip[4] = {L(0, 0, 0xFFFFFFFF, 0, 0), L(32, 0, 0xFFFFFFFF, 1, 0), L(0, -32, 0xFFFFFFFF, 0, 1),
                           L(32, -32, 0xFFFFFFFF, 1, 1)};
    // Scans a five-pixel margin around the quad, so anything drawn past its edges also fails.
    // ASSERT_EQ leaves the lambda at the first mismatch.
    auto check = [&](const char* how) {
        for (int y = 45; y < 87; ++y)
            for (int x = 95; x < 137; ++x) {
                bool inside = x >= 100 && x < 132 && y >= 50 && y < 82;
                uint32_t expected = inside ? uint32_t(x - 100) << 16 | uint32_t(y - 50) << 8 | 0x80 : kBackground & 0xFFFFFF;
                ASSERT_EQ(Rgb(x, y), expected) << how << " at " << x << "," << y;
            }
    };
    ClearTarget();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, strip, 4, D3DDP_WAIT), D3D_OK);
    check("strip of lit vertices");

    // The same sprite as the batch writes it: XYZ | DIFFUSE | TEX1 in a vertex buffer, two
    // triangles of a list, the world back at the identity and the offset in the positions.
    D3DMATRIX identity = Identity();
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    // 60 vertices of three floats, a colour and two floats: 24 bytes each.
    D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                             60};
    IDirect3DVertexBuffer7* buffer = nullptr;
    ASSERT_EQ(d3d->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
    struct V {
        float x, y, z;
        DWORD diffuse;
        float u, v;
    };
    static_assert(sizeof(V) == 24, "the batch's vertex");
    void* memory = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &memory, &size), D3D_OK);
    EXPECT_EQ(size, 60u * 24u);
    // Writes from vertex 12 on; the draws below start there.
    V* v = static_cast<V*>(memory) + 12;
    const V sprite[6] = {{99.5f, -49.5f, 0, 0xFFFFFFFF, 0, 0}, {131.5f, -49.5f, 0, 0xFFFFFFFF, 1, 0},
                         {99.5f, -81.5f, 0, 0xFFFFFFFF, 0, 1}, {131.5f, -49.5f, 0, 0xFFFFFFFF, 1, 0},
                         {131.5f, -81.5f, 0, 0xFFFFFFFF, 1, 1}, {99.5f, -81.5f, 0, 0xFFFFFFFF, 0, 1}};
    std::copy(sprite, sprite + 6, v);
    // A locked buffer cannot be drawn from.
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 12, 6, D3DDP_DONOTLIGHT), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ClearTarget();
    ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 12, 6, D3DDP_DONOTLIGHT), D3D_OK);
    check("list in a vertex buffer");
    // Vertices 55 to 60 run one past the 60 in the buffer.
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 55, 6, 0), DDERR_INVALIDPARAMS);

    // A texel written after the texture was drawn with shows in the next draw, beside the others.
    SetRaw(texture, 0, 0, 0xFF123456);
    ClearTarget();
    ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 12, 6, D3DDP_DONOTLIGHT), D3D_OK);
    EXPECT_EQ(Rgb(100, 50), 0x123456u);
    // The neighbouring texel (1, 0) keeps red 1, green 0, blue 0x80.
    EXPECT_EQ(Rgb(101, 50), 0x010080u);

    // The test's reference, the device's and this AddRef make 3. Releasing one, unbinding the
    // texture and releasing the last bring it to 0.
    EXPECT_EQ(texture->AddRef(), 3u) << "the device holds the texture it draws with";
    texture->Release();
    device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
    buffer->Release();
}

// The batch's ring: appending with no-overwrite keeps what earlier batches wrote, a discard
// hands out memory that does not hold the last contents.
TEST_P(D3D7Device, VertexBufferRingKeepsDataOnNoOverwriteAndNotOnDiscard) {
    Open(8, 8, X8R8G8B8());
    D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                             36000};
    IDirect3DVertexBuffer7* buffer = nullptr;
    ASSERT_EQ(d3d->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
    D3DVERTEXBUFFERDESC read{};
    ASSERT_EQ(buffer->GetVertexBufferDesc(&read), D3D_OK);
    EXPECT_EQ(read.dwNumVertices, 36000u);
    // XYZ 0x2, DIFFUSE 0x40 and TEX1 0x100 combine to 0x142.
    EXPECT_EQ(read.dwFVF, 0x142u);

    const DWORD discard = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS;
    const DWORD append = DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_NOOVERWRITE;
    void* first = nullptr;
    ASSERT_EQ(buffer->Lock(discard, &first, nullptr), D3D_OK);
    auto* words = static_cast<uint32_t*>(first);
    // Tags the first 36 words, six vertices, so that later locks can tell what they were given.
    for (int i = 0; i < 36; ++i) words[i] = 0xA0000000u + uint32_t(i);
    void* again = nullptr;
    // A buffer locked once cannot be locked again, and a buffer not locked cannot be unlocked.
    EXPECT_EQ(buffer->Lock(append, &again, nullptr), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), DDERR_NOTLOCKED);

    void* appended = nullptr;
    ASSERT_EQ(buffer->Lock(append, &appended, nullptr), D3D_OK);
    // An append hands back the same memory with the first batch still in it.
    EXPECT_EQ(appended, first);
    words = static_cast<uint32_t*>(appended);
    for (int i = 0; i < 36; ++i) ASSERT_EQ(words[i], 0xA0000000u + uint32_t(i)) << "the first batch's data stays";
    for (int i = 36; i < 72; ++i) words[i] = 0xB0000000u + uint32_t(i);
    buffer->Unlock();

    void* plain = nullptr;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &plain, nullptr), D3D_OK);
    // A lock without flags sees the appended word 40: 0xB0000000 + 40 is 0xB0000028.
    EXPECT_EQ(static_cast<uint32_t*>(plain)[40], 0xB0000028u);
    buffer->Unlock();

    // The value each word held before round's discard. In round 0, words 0..35 hold the A series
    // and 36..71 the B series, which is 0xA0000000 + i + 0x10000000. Later rounds see what the
    // previous round wrote.
    auto last = [](int round, int i) {
        if (round == 0) return 0xA0000000u + uint32_t(i) + (i >= 36 ? 0x10000000u : 0u);
        return 0xC0000000u + uint32_t((round - 1) << 8) + uint32_t(i);
    };
    for (int round = 0; round < 3; ++round) {
        void* fresh = nullptr;
        ASSERT_EQ(buffer->Lock(discard, &fresh, nullptr), D3D_OK);
        words = static_cast<uint32_t*>(fresh);
        for (int i = 0; i < 72; ++i)
            ASSERT_NE(words[i], last(round, i)) << "round " << round << ": a discard shows what was last written";
        for (int i = 0; i < 72; ++i) words[i] = 0xC0000000u + uint32_t(round << 8) + uint32_t(i);
        buffer->Unlock();
        // What this round wrote is what the next append sees.
        ASSERT_EQ(buffer->Lock(append, &plain, nullptr), D3D_OK);
        EXPECT_EQ(static_cast<uint32_t*>(plain)[5], 0xC0000000u + uint32_t(round << 8) + 5u);
        buffer->Unlock();
    }
    // Append and discard together are refused, and so is reading a write-only buffer.
    EXPECT_EQ(buffer->Lock(append | DDLOCK_DISCARDCONTENTS, &plain, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(buffer->Lock(DDLOCK_READONLY, &plain, nullptr), DDERR_INVALIDPARAMS) << "the buffer is write-only";
    EXPECT_EQ(buffer->Release(), 0u);

    desc.dwFVF = D3DFVF_XYZ | 0x6; // blended positions are not taken
    // The same variable is reused for buffer because the earlier buffer has already been released
    // to zero.
    EXPECT_EQ(d3d->CreateVertexBuffer(&desc, &buffer, 0), D3DERR_INVALIDVERTEXFORMAT);
    desc.dwFVF = D3DFVF_LVERTEX;
    desc.dwNumVertices = 0;
    EXPECT_EQ(d3d->CreateVertexBuffer(&desc, &buffer, 0), DDERR_INVALIDPARAMS);
}

TEST_P(D3D7Device, TheViewportConfinesDrawingAndTheFarPlaneClips) {
    Open(48, 40, R5G6B5());
    // The quad covers the whole 48 × 40 target, so the viewport alone decides what is drawn.
    D3DTLVERTEX quad[4] = {T(0, 0, 0xFFFFFFFF), T(48, 0, 0xFFFFFFFF), T(0, 40, 0xFFFFFFFF), T(48, 40, 0xFFFFFFFF)};
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ClearTarget();
    D3DVIEWPORT7 viewport{10, 12, 20, 8, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
            // The viewport at (10, 12), 20 × 8, confines drawing to x 10..29 and y 12..19.
            bool inside = x >= 10 && x < 30 && y >= 12 && y < 20;
            ASSERT_EQ(Rgb(x, y) == 0xFFFFFF, inside) << x << "," << y;
        }

    // Untransformed vertices beyond the far plane (z > w with every transform the identity)
    // are cut away; the half of a triangle in front stays.
    D3DVIEWPORT7 whole{0, 0, 48, 40, 0.0f, 1.0f};
    device->SetViewport(&whole);
    ClearTarget();
    // All three vertices sit at z = 2, past w = 1, so the whole triangle is clipped away.
    D3DLVERTEX beyond[3] = {L(-1, 1, 0xFFFFFFFF, 0, 0, 2), L(1, 1, 0xFFFFFFFF, 0, 0, 2), L(-1, -1, 0xFFFFFFFF, 0, 0, 2)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, beyond, 3, 0), D3D_OK);
    EXPECT_NE(Rgb(2, 2), 0xFFFFFFu) << "nothing drawn";
    // z runs from 0 on the left to 2 on the right: the far plane (z = 1) cuts at x = 24.
    D3DLVERTEX across[4] = {L(-1, 1, 0xFFFFFFFF, 0, 0, 0), L(1, 1, 0xFFFFFFFF, 0, 0, 2), L(-1, -1, 0xFFFFFFFF, 0, 0, 0),
                            L(1, -1, 0xFFFFFFFF, 0, 0, 2)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, across, 4, 0), D3D_OK);
    // Row 20 is the target's middle row; x < 24 is the left half, where z stays at or below 1.
    for (int x = 0; x < 48; ++x) EXPECT_EQ(Rgb(x, 20) == 0xFFFFFF, x < 24) << x;
}

TEST_P(D3D7Device, CullingDropsTrianglesOfTheCulledWinding) {
    Open(32, 32, X8R8G8B8());
    // On the screen, y down: left, right, bottom is clockwise.
    D3DTLVERTEX clockwise[3] = {T(0, 0, 0xFFFF0000), T(16, 0, 0xFFFF0000), T(0, 16, 0xFFFF0000)};
    // This triangle is counter-clockwise on the screen. (2, 2) lies only in the red triangle and
    // (29, 29) only in the green one.
    D3DTLVERTEX counter[3] = {T(32, 32, 0xFF00FF00), T(32, 16, 0xFF00FF00), T(16, 32, 0xFF00FF00)};
    struct Case {
        DWORD mode;
        bool clockwiseDrawn, counterDrawn;
    };
    for (Case c : {Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}, Case{D3DCULL_NONE, true, true}}) {
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode);
        ClearTarget();
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, clockwise, 3, 0), D3D_OK);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, counter, 3, 0), D3D_OK);
        EXPECT_EQ(Rgb(2, 2) == 0xFF0000, c.clockwiseDrawn) << "cull mode " << c.mode;
        EXPECT_EQ(Rgb(29, 29) == 0x00FF00, c.counterDrawn) << "cull mode " << c.mode;
    }
    // A strip keeps one winding across its triangles: with the first clockwise, all are drawn.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    ClearTarget();
    // The first triangle is clockwise. The second, (32,0), (0,32), (32,32), winds the other way,
    // and the strip's alternation must not cull it.
    D3DTLVERTEX strip[4] = {T(0, 0, 0xFFFFFFFF), T(32, 0, 0xFFFFFFFF), T(0, 32, 0xFFFFFFFF), T(32, 32, 0xFFFFFFFF)};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, strip, 4, 0), D3D_OK);
    EXPECT_EQ(Rgb(1, 1), 0xFFFFFFu);
    EXPECT_EQ(Rgb(30, 30), 0xFFFFFFu);
}

TEST_P(D3D7Device, StateCombinationsTheRasteriserLacksAreRefused) {
    Open(16, 16, X8R8G8B8());
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DTLVERTEX tri[3] = {T(0, 0, 0xFF336699), T(16, 0, 0xFF336699), T(0, 16, 0xFF336699)};
    // No texture: the default stage passes the diffuse colour.
    ClearTarget();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
    // Without a texture the default stage draws with the vertex colour.
    EXPECT_EQ(Rgb(1, 1), 0x336699u);

    IDirectDrawSurface7* texture = Texture(4, 4, A8R8G8B8());
    device->SetTexture(0, texture);
    // Each refusal below comes after a single state change and is undone before the next check, so
    // every check isolates one setting.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3DERR_UNSUPPORTEDALPHAOPERATION)
        << "the default alpha takes the texture's alone";
    Modulate();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3DERR_UNSUPPORTEDCOLOROPERATION);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), DDERR_UNSUPPORTED);
    // The older address state resets both directions, undoing the mirror set on U.
    device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCCOLOR);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), DDERR_UNSUPPORTED);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x1000, tri, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(device->DrawPrimitive(D3DPRIMITIVETYPE(7), D3DFVF_TLVERTEX, tri, 3, 0), DDERR_INVALIDPARAMS);
    // A render target surface cannot be bound as a texture.
    EXPECT_EQ(device->SetTexture(0, target), DDERR_INVALIDPARAMS) << "a render target is no texture";
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_P(D3D7Device, ScenesPairUpAndABusyTargetIsNotDrawn) {
    Open(16, 16, X8R8G8B8());
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    // While the test holds the lock, drawing, clearing and beginning a scene all report the
    // surface busy.
    ASSERT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    D3DTLVERTEX point = T(1, 1, 0xFFFFFFFF);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &point, 1, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(device->BeginScene(), DDERR_SURFACEBUSY);
    target->Unlock(nullptr);

    IDirectDrawSurface7* other = Target(8, 4, R5G6B5());
    ASSERT_EQ(device->SetRenderTarget(other, 0), D3D_OK);
    D3DVIEWPORT7 viewport{};
    device->GetViewport(&viewport);
    // Switching target resets the viewport to the new target's 8 × 4 size.
    EXPECT_EQ(viewport.dwWidth, 8u) << "a new target brings its own viewport";
    EXPECT_EQ(viewport.dwHeight, 4u);
    IDirectDrawSurface7* current = nullptr;
    ASSERT_EQ(device->GetRenderTarget(&current), D3D_OK);
    EXPECT_EQ(current, other);
    // GetRenderTarget adds a reference, which this releases.
    current->Release();
    // The count of 1 is the device's reference. Releasing the device here, and nulling it, skips
    // TearDown's zero-count check.
    EXPECT_EQ(other->Release(), 1u) << "the device holds its target";
    device->Release();
    device = nullptr;
}

// The test hook works on our objects only: another DirectDraw (the system's, here one that
// answers no interface of ours) is left alone and reported as such.
TEST_P(D3D7Device, AForcedLossRefusesAnotherDirectDraw) {
    // A DirectDraw wrapper whose QueryInterface answers nothing, so ForceSurfaceLoss cannot take
    // it for one of the device's own objects.
    class Foreign : public d3d7test::SpyDirectDraw {
    public:
        using SpyDirectDraw::SpyDirectDraw;
        HRESULT QueryInterface(REFIID, void** object) override {
            *object = nullptr;
            return E_NOINTERFACE;
        }
    };
    Open(4, 4, X8R8G8B8());
    ddraw->AddRef();
    auto* foreign = new Foreign(ddraw);
    EXPECT_FALSE(d3d7::ForceSurfaceLoss(foreign, true));
    // The refused call lost nothing: the target and the cooperative level are untouched.
    EXPECT_EQ(target->IsLost(), DD_OK);
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DD_OK);
    EXPECT_FALSE(d3d7::ForceSurfaceLoss(nullptr, true));
    foreign->Release();
}

// Linux has no DirectDraw but ours: the choice of the system's device is refused, the default
// follows the OpenGL renderer, and every DirectDraw object the engine makes is one of ours.
TEST(D3D7DeviceChoice, OnlyOurDevicesExistHere) {
    // The variable decides the device, so the default this test expects would not apply.
    if (std::getenv("QUORREL_DIRECTX_DEVICE")) GTEST_SKIP() << "QUORREL_DIRECTX_DEVICE names the device";
    std::string rule;
    const d3d7::DirectXDevice expected = d3d7::DefaultDeviceFor(false, d3d7::OpenGLRenderer(), &rule);
    // Refusing the system device leaves the chosen device and its rule at the default.
    EXPECT_FALSE(d3d7::SetDirectXDevice(d3d7::DirectXDevice::System));
    EXPECT_EQ(d3d7::ChosenDirectXDevice(), expected);
    EXPECT_EQ(d3d7::DirectXDeviceRule(), rule);
    for (const char* name : kDevices) {
        d3d7::DirectXDevice device;
        ASSERT_TRUE(d3d7::DirectXDeviceNamed(name, &device));
        if (device == d3d7::DirectXDevice::OpenGL && !d3d7::OpenGLDeviceExists()) continue;
        EXPECT_TRUE(d3d7::SetDirectXDevice(device));
        EXPECT_STREQ(d3d7::DirectXDeviceName(d3d7::ChosenDirectXDevice()), name);
        void* object = nullptr;
        // Every named device must create a DirectDraw object that ForceSurfaceLoss accepts. False
        // keeps managed textures.
        ASSERT_EQ(d3d7::CreateDirectDraw(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK) << name;
        auto* directDraw = static_cast<IDirectDraw7*>(object);
        EXPECT_TRUE(d3d7::ForceSurfaceLoss(directDraw, false)) << name;
        directDraw->Release();
    }
}

// The default on a system without DirectX of its own: the OpenGL device on a hardware driver,
// the software device on Mesa's software rasterisers or without OpenGL; the rule names the renderer.
TEST(D3D7DeviceChoice, TheDefaultFollowsTheRenderer) {
    struct Case {
        const char* renderer;
        d3d7::DirectXDevice expected;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", d3d7::DirectXDevice::Software},
        {"softpipe", d3d7::DirectXDevice::Software},
        {"Software Rasterizer", d3d7::DirectXDevice::Software},
        {"Mesa X11 swrast", d3d7::DirectXDevice::Software},
        {"", d3d7::DirectXDevice::Software},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", d3d7::DirectXDevice::OpenGL},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", d3d7::DirectXDevice::OpenGL},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", d3d7::DirectXDevice::OpenGL},
    };
    for (const Case& c : cases) {
        std::string rule;
        EXPECT_EQ(d3d7::DefaultDeviceFor(false, c.renderer, &rule), c.expected) << c.renderer;
        // The rule text must name both the chosen device and the renderer string it was chosen
        // from.
        EXPECT_NE(rule.find(d3d7::DirectXDeviceName(c.expected)), std::string::npos) << rule;
        EXPECT_NE(rule.find(c.renderer), std::string::npos) << rule;
    }
    std::string rule;
    // With DirectX of its own, the system device is the default whatever the renderer.
    EXPECT_EQ(d3d7::DefaultDeviceFor(true, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", &rule),
              d3d7::DirectXDevice::System);
    d3d7::DirectXDevice named;
    EXPECT_FALSE(d3d7::DirectXDeviceNamed("gl", &named));
}

// What the device does not offer answers DDERR_UNSUPPORTED and hands out nothing.
TEST_P(D3D7Device, MethodsOutsideTheEnginesUseAreUnsupported) {
    Open(4, 4, X8R8G8B8());
    // Starting from a non-null sentinel shows that the refusing call writes null.
    IDirectDrawSurface7* surface = reinterpret_cast<IDirectDrawSurface7*>(&surface);
    EXPECT_EQ(ddraw->GetGDISurface(&surface), DDERR_UNSUPPORTED);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(target->BltFast(0, 0, target, nullptr, 0), DDERR_UNSUPPORTED);
    IDirect3D7* direct3D = d3d;
    // Device methods answer E_NOTIMPL rather than DDERR_UNSUPPORTED.
    EXPECT_EQ(device->GetDirect3D(&direct3D), E_NOTIMPL);
    EXPECT_EQ(direct3D, nullptr);
    WORD indices[3] = {0, 1, 2};
    D3DTLVERTEX tri[3] = {};
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, indices, 3, 0), E_NOTIMPL);
}

// A forced loss without exclusive mode: what lives in video memory is lost, system memory and
// managed textures are not (unless the test asks), and the program can go on afterwards.
TEST_P(D3D7Device, AForcedLossLosesVideoMemoryUntilRestored) {
    Open(16, 16, X8R8G8B8());
    IDirectDrawSurface7* managed = Texture(4, 4, A8R8G8B8());
    IDirectDrawSurface7* system = Make(4, 4, X8R8G8B8(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    SetRaw(managed, 1, 1, 0x11223344);
    // A scene works before the loss, so the refusals below come from the loss alone.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->EndScene();

    EXPECT_TRUE(d3d7::ForceSurfaceLoss(ddraw, false));
    EXPECT_EQ(target->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(managed->IsLost(), DD_OK);
    EXPECT_EQ(system->IsLost(), DD_OK);
    // The first query after the loss reports it; the second finds the display back.
    EXPECT_NE(ddraw->TestCooperativeLevel(), DD_OK);
    EXPECT_EQ(ddraw->TestCooperativeLevel(), DD_OK) << "the display is back at once";

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    HDC dc = nullptr;
    // Locking, taking a DC, blitting from, beginning a scene on and drawing to a lost target all
    // report the loss.
    EXPECT_EQ(target->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(target->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(system->Blt(nullptr, target, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);
    D3DTLVERTEX point = T(1, 1, 0xFFFFFFFF);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &point, 1, 0), DDERR_SURFACELOST);
    EXPECT_EQ(Raw(managed, 1, 1), 0x11223344u) << "a managed texture keeps its texels";

    // True also loses managed textures, so PreLoad of one fails.
    d3d7::ForceSurfaceLoss(ddraw, true);
    EXPECT_EQ(managed->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(device->PreLoad(managed), DDERR_SURFACELOST);
    // One restore brings back every surface, managed textures included, but their memory starts at
    // zero. The device then draws again without being recreated.
    ASSERT_EQ(ddraw->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(target->IsLost(), DD_OK);
    EXPECT_EQ(managed->IsLost(), DD_OK);
    EXPECT_EQ(Raw(managed, 1, 1), 0u) << "restored memory does not hold the old texels";
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_POINTLIST, D3DFVF_TLVERTEX, &point, 1, 0), D3D_OK);
    device->EndScene();
    EXPECT_EQ(Rgb(1, 1), 0xFFFFFFu);
    managed->Release();
    system->Release();
}

// Names each instance after its device with DeviceCaseName.
INSTANTIATE_TEST_SUITE_P(Devices, D3D7Device, ::testing::ValuesIn(kDevices), DeviceCaseName);

} // namespace
