// The DirectX window on the layer's memory surfaces, with no platform window: clear colour,
// frame rate, fade level, video memory, the world view's matrices and clears, the device order,
// the Z-buffer format search and the set-up's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/graphic/D3DGraphicContext.h"
#include "platform/d3d7/TestHooks.h"
#include "platform/shared/MessageBoxes.h"
#include "platform/linux/win32/Messages.h"
#include "tests/unit/D3D7Spies.h"
#include "tests/unit/KWindowD3DTestAccess.h"

using namespace d3d7test;

namespace {

// Texts of the boxes shown since the last clear, one entry per box; SetUp clears it, and tests
// that loop over cases clear it again for each case.
std::vector<std::string> g_boxes;

// Installed by SetUp in place of the system box. It records the text, with "(null)" for a null
// text, and answers IDOK, so the window's code sees the answer a plain OK box gives.
int RecordBox(HWND owner, const char* text, const char* caption, UINT type) {
    // Set-up boxes have no owner, no caption (the system's own) and an OK button.
    std::string box = text ? text : "(null)";
    // Any owner, any caption or a type other than MB_OK is appended to the recorded text, so a
    // test comparing g_boxes with a bare message fails when a box strays from that form.
    if (owner || caption || type != MB_OK) box += " [owner, caption or buttons set]";
    g_boxes.push_back(box);
    return IDOK;
}

// D3DMATRIX{} zeroes all sixteen entries, so only the diagonal needs setting.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

struct Point {
    double x, y, z;
};

// p · M with w = 1, divided by the resulting w.
Point Apply(const D3DMATRIX& m, Point p) {
    // Row vector times matrix, as Direct3D applies its matrices: the fourth row carries the
    // translation and the fourth column gives w. Example: Identity() with _41 = 5 maps (1, 2, 3)
    // to (6, 2, 3) with w = 1.
    double x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    double y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    double z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
    double w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    // The default projection's fourth column has only _44 non-zero (1), so there w is 1 and the
    // division changes nothing.
    return {x / w, y / w, z / w};
}

// Each test builds a fresh KWindowD3D through Make. Boxes are recorded instead of shown, and live
// DirectX objects are counted so TearDown can require that none outlive the test.
class KWindowD3DMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The death tests below (EXPECT_EXIT) then run in a re-executed copy of the binary, so a
        // child's changes, such as a static wait limit, stay out of this process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A vertex buffer left over from the previous test is released before the baseline is
        // taken, so it is not counted as this test's object.
        if (g_vertexBuffer) g_vertexBuffer->Release();
        g_vertexBuffer = nullptr;
        baseline = d3d7::LiveObjectCount();
        g_boxes.clear();
        SetMessageBoxShower(RecordBox);
        // Every test starts with no reported video memory; only the video-memory test turns it on,
        // one case at a time.
        d3d7::SetReportedVideoMemory(false);
    }
    void TearDown() override {
        // The window is destroyed first, so its DirectX objects are given back before the count
        // below is compared.
        window.reset();
        // The context's vertex buffer outlives its window until the next set-up.
        if (g_vertexBuffer) g_vertexBuffer->Release();
        g_vertexBuffer = nullptr;
        EXPECT_EQ(d3d7::LiveObjectCount(), baseline) << "every DirectX object the window made was given back";
        // Null puts the system box back, as MessageBoxesTest shows.
        SetMessageBoxShower(nullptr);
        d3d7::SetReportedVideoMemory(false);
    }

    // Configure writes the size, depth and mode straight into the window, so no platform window
    // exists and the set-ups work on memory surfaces. Assigning a new window destroys any previous
    // one.
    KWindowD3DTestAccess& Make(bool depthBuffer = false, int width = 800, int height = 600) {
        window = std::make_unique<KWindowD3D>(depthBuffer);
        access = std::make_unique<KWindowD3DTestAccess>(window.get());
        access->Configure(width, height, -1, false);
        return *access;
    }

    // A windowed window without a platform window: its surfaces and device live in memory.
    void OpenInMemory(bool depthBuffer = false, int width = 800, int height = 600) {
        Make(depthBuffer, width, height);
        // A fatal assertion here ends only this helper, not the calling test, so callers that go
        // on to use the device rely on this check having passed.
        ASSERT_TRUE(access->CreateDirectXContext());
        ASSERT_NE(access->Device(), nullptr);
    }

    // Spies around a fresh DirectDraw object and its Direct3D, which the set-up then uses.
    void InjectSpies() {
        // Must be called after Make and before a set-up. The real DirectDraw object comes from the
        // layer and its Direct3D from QueryInterface, and both are wrapped in spies that go into
        // the window's own slots. Nothing here releases them, so TearDown's count check reports
        // anything they leave behind.
        void* object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        auto* real = static_cast<IDirectDraw7*>(object);
        void* d3d = nullptr;
        ASSERT_EQ(real->QueryInterface(IID_IDirect3D7, &d3d), DD_OK);
        spyDraw = new SpyDirectDraw(real);
        spy3D = new SpyDirect3D(static_cast<IDirect3D7*>(d3d));
        access->DirectDraw() = spyDraw;
        access->Direct3D() = spy3D;
    }

    // Returns the rest of each recorded Direct3D call that starts with prefix, in call order. With
    // prefix "CreateDevice ", a call "CreateDevice HAL" gives "HAL"; a call shorter than the
    // prefix compares unequal and is skipped.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : spy3D->calls)
            if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call.substr(prefix.size()));
        return found;
    }

    // The back surface's pixel as 0xRRGGBB, and the Z buffer's raw value.
    static uint32_t Pixel(IDirectDrawSurface7* surface, int x, int y) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof(desc);
        if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
        // Rows are lPitch bytes apart, which can be more than the width times the pixel size.
        const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch;
        uint32_t value = 0;
        if (desc.ddpfPixelFormat.dwRGBBitCount == 32 && !(desc.ddpfPixelFormat.dwFlags & DDPF_ZBUFFER)) {
            std::memcpy(&value, row + 4 * x, 4);
            value &= 0xFFFFFF;
        } else {
            uint16_t raw = 0;
            std::memcpy(&raw, row + 2 * x, 2);
            value = raw;
        }
        surface->Unlock(nullptr);
        return value;
    }

    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    D3DMATRIX Transform(D3DTRANSFORMSTATETYPE type) {
        D3DMATRIX m{};
        EXPECT_EQ(access->Device()->GetTransform(type, &m), D3D_OK);
        return m;
    }

    // Where a world point lands in pixels of the 800 × 600 viewport.
    Point ToPixel(Point world) {
        // World to view to projection, then clip x from -1 to 1 is spread over 0 to 800 and clip y
        // is flipped, so clip y = 1 is the top row. Example: clip (0, 0) lands on pixel (400,
        // 300).
        Point clip = Apply(Transform(D3DTRANSFORMSTATE_PROJECTION), Apply(Transform(D3DTRANSFORMSTATE_VIEW), world));
        return {(clip.x + 1) * 400, (1 - clip.y) * 300, clip.z};
    }

    int baseline = 0;
    std::unique_ptr<KWindowD3D> window;
    std::unique_ptr<KWindowD3DTestAccess> access;
    // Set only by InjectSpies, and null in tests that do not call it.
    SpyDirectDraw* spyDraw = nullptr;
    SpyDirect3D* spy3D = nullptr;
};

TEST_F(KWindowD3DMemoryTest, ClearColourIsClampedPackedByTruncationAndClearsTheBackSurface) {
    OpenInMemory();
    // Expected ARGB packing: each component is held to 0..1, multiplied by 255 and truncated. So
    // 0.5 gives 127.5, that is 0x7F; 0.999 gives 254.745, that is 0xFE; and 0.25 gives 63.75, that
    // is 0x3F.
    const struct {
        float r, g, b, a;
        D3DCOLOR packed;
    } cases[] = {
        {1, 0, 0, 1, 0xFFFF0000},
        {0.5f, 0.5f, 0.5f, 0.5f, 0x7F7F7F7F},
        {0.999f, 0.25f, 1, 0, 0x00FE3FFF},
        {0, 0, 0, 0, 0x00000000},
        // Out of range: each component is held to 0..1 and spills into no other channel.
        {1.5f, 0, 0, 1, 0xFFFF0000},
        {0, 0, -0.01f, 1, 0xFF000000},
        {-3, 2, 0.5f, 7, 0xFF00FF7F},
    };
    for (const auto& c : cases) {
        window->SetClearColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(access->ClearColor(), c.packed);
        // A clearing call paints the back surface with the clear colour. Pixel drops the alpha,
        // and the two opposite corners show that the clear covers all 800 × 600 pixels.
        window->SetWorldView(0, 0, 0, 1, true);
        EXPECT_EQ(Pixel(access->Back(), 0, 0), c.packed & 0xFFFFFF);
        EXPECT_EQ(Pixel(access->Back(), 799, 599), c.packed & 0xFFFFFF);
    }
}

TEST_F(KWindowD3DMemoryTest, FrameRateAndFadeLevelAreStoredAsTheWindowUsesThem) {
    Make();
    // The interval is 1000 divided by the rate in whole numbers: 3 gives 333, 60 gives 16 and 2000
    // gives 0, while zero and negative rates give 0.
    const struct {
        int framesPerSecond;
        int interval;
    } rates[] = {{3, 333}, {60, 16}, {1000, 1}, {2000, 0}, {0, 0}, {-1, 0}, {-5, 0}};
    for (const auto& r : rates) {
        // The interval is preset to a value no case expects, so a call that left it unchanged
        // would fail.
        window->frameInterval = 7;
        window->SetMaxFrameRate(r.framesPerSecond);
        EXPECT_EQ(window->frameInterval, r.interval) << r.framesPerSecond;
    }
    // A negative fade level is raised to 0, while one above 1 is stored as given (2 stays 2).
    const struct {
        float level, stored;
    } fades[] = {{-0.5f, 0}, {2, 2}, {0.25f, 0.25f}, {0, 0}};
    for (const auto& f : fades) {
        window->SetFadeLevel(f.level);
        EXPECT_EQ(access->FadeLevel(), f.stored) << f.level;
    }
}

TEST_F(KWindowD3DMemoryTest, VideoMemoryIsTheReportedTotalInKilobytesRoundedUp) {
    // Kilobytes are the total divided by 1024 and rounded up, with 0 for a reported zero and -1
    // when nothing is reported. 0xFFFFFC00 is exactly 4194303 × 1024, and one more byte, or
    // 0xFFFFFFFF, rounds up to 4194304.
    const struct {
        bool report;
        DWORD total;
        int kilobytes;
    } cases[] = {
        {true, 33554432, 32768}, {true, 1000, 1}, {true, 1024, 1}, {true, 1025, 2}, {true, 0, 0}, {false, 0, -1},
        // Totals near 4 GiB round up past 32 bits, and the largest total is not "none reported".
        {true, 0xFFFFFC00u, 4194303}, {true, 0xFFFFFC01u, 4194304}, {true, 0xFFFFFFFFu, 4194304},
    };
    for (const auto& c : cases) {
        // The report is set before the context is made, and the window is dropped after each case,
        // so every case reads its own fresh context.
        d3d7::SetReportedVideoMemory(c.report, c.total);
        OpenInMemory();
        EXPECT_EQ(window->GetVideoMemory(), c.kilobytes) << c.total;
        window.reset();
    }
}

TEST_F(KWindowD3DMemoryTest, DefaultWorldViewMapsWorldPointsOntoPixels) {
    OpenInMemory();
    window->SetDefaultWorldView();
    D3DMATRIX projection = Transform(D3DTRANSFORMSTATE_PROJECTION);
    EXPECT_FLOAT_EQ(projection._11, 2.0f / 800);
    EXPECT_FLOAT_EQ(projection._22, 2.0f / 600);
    // Orthographic: x and y are scaled to clip space, and z is scaled by 1/200 with an offset of
    // 0.5, so world z = 0 lands at depth 0.5.
    EXPECT_FLOAT_EQ(projection._33, 1.0f / 200);
    EXPECT_FLOAT_EQ(projection._43, 0.5f);
    EXPECT_FLOAT_EQ(projection._44, 1.0f);
    int nonZero = 0;
    // Walks the matrix as sixteen consecutive floats, _11 to _44. Exactly five are non-zero: the
    // ones checked above.
    for (const float* v = &projection._11; v <= &projection._44; ++v) nonZero += *v != 0;
    EXPECT_EQ(nonZero, 5);

    // World y is the screen's negated.
    Point topLeft = ToPixel({0, 0, 0});
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, 0, 1e-3);
    Point bottomRight = ToPixel({800, -600, 0});
    EXPECT_NEAR(bottomRight.x, 800, 1e-3);
    EXPECT_NEAR(bottomRight.y, 600, 1e-3);
    Point inside = ToPixel({123, -45, 0});
    EXPECT_NEAR(inside.x, 123, 1e-3);
    EXPECT_NEAR(inside.y, 45, 1e-3);
    EXPECT_NEAR(inside.z, 0.5, 1e-6);
    // Set by the graphic context when the camera has no shift, turn or zoom.
    EXPECT_TRUE(g_identityWorldView);

    // The view's own translation is half the size, divided as integers.
    window.reset();
    OpenInMemory(false, 801, 601);
    window->SetDefaultWorldView();
    D3DMATRIX view = Transform(D3DTRANSFORMSTATE_VIEW);
    EXPECT_EQ(view._41, -400.0f);
    EXPECT_EQ(view._42, 300.0f);
}

TEST_F(KWindowD3DMemoryTest, TurnAndZoomActAboutTheCentreAndTheShiftIsNeitherTurnedNorZoomed) {
    OpenInMemory();
    // Shift (10, 20), a 90-degree turn and zoom 2, without clearing.
    window->SetWorldView(10, 20, 90, 2, false);
    // The centre moves by the shift alone: 10 pixels right and 20 up.
    Point centre = ToPixel({400, -300, 0});
    EXPECT_NEAR(centre.x, 410, 1e-3);
    EXPECT_NEAR(centre.y, 280, 1e-3);
    // 10 pixels right of the centre: doubled and turned a quarter counter-clockwise (up).
    Point right = ToPixel({410, -300, 0});
    EXPECT_NEAR(right.x, 410, 1e-3);
    EXPECT_NEAR(right.y, 260, 1e-3);
    // Depth is flattened by the zoom's zero z scale.
    EXPECT_NEAR(ToPixel({410, -300, 50}).z, 0.5, 1e-6);
    EXPECT_EQ(Transform(D3DTRANSFORMSTATE_VIEW)._33, 0.0f);

    const struct {
        float x, y, angle, zoom;
        bool identity;
    } views[] = {{0, 0, 0, 1, true}, {0, 0, 0, 2, false}, {1, 0, 0, 1, false}, {0, -1, 0, 1, false},
                 {0, 0, 5, 1, false}};
    // The identity flag holds only for no shift, no turn and zoom 1; changing any one of them
    // clears it.
    for (const auto& v : views) {
        window->SetWorldView(v.x, v.y, v.angle, v.zoom, false);
        EXPECT_EQ(g_identityWorldView, v.identity) << v.x << " " << v.y << " " << v.angle << " " << v.zoom;
    }
}

TEST_F(KWindowD3DMemoryTest, SetWorldViewClearsOnlyWhenAskedAndLeavesTheWorldTransformAlone) {
    OpenInMemory();
    // A world translation is set before the view call, so the last check can show that
    // SetWorldView without a depth buffer leaves it in place.
    D3DMATRIX world = Identity();
    world._41 = 5;
    ASSERT_EQ(access->Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    window->SetClearColor(0, 1, 0, 1);
    window->SetWorldView(0, 0, 0, 1, true);
    EXPECT_EQ(Pixel(access->Back(), 400, 300), 0x00FF00u);
    // A bool cannot carry the value 2 that the interface's callers might pass for "clear": the
    // conversion makes any such value true, so only the false path is left to check here.
    window->SetClearColor(0, 0, 1, 1);
    // The clear colour is now blue but no clear is asked for, so the pixel must stay green.
    window->SetWorldView(0, 0, 0, 1, false);
    EXPECT_EQ(Pixel(access->Back(), 400, 300), 0x00FF00u);
    EXPECT_EQ(Transform(D3DTRANSFORMSTATE_WORLD)._41, 5.0f) << "the world transform belongs to the pictures";
}

TEST_F(KWindowD3DMemoryTest, WithADepthBufferTheClearIsBlackAndResetsTheDepthAndTheWorld) {
    OpenInMemory(true);
    ASSERT_NE(access->DepthBuffer(), nullptr);
    D3DMATRIX world = Identity();
    world._41 = 5;
    ASSERT_EQ(access->Device()->SetTransform(D3DTRANSFORMSTATE_WORLD, &world), D3D_OK);
    // Dirty the Z buffer so that the clear shows.
    D3DRECT corner{0, 0, 1, 1};
    // One pixel's depth is set to 0, so the later clear to the far value shows at that pixel.
    ASSERT_EQ(access->Device()->Clear(1, &corner, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
    ASSERT_EQ(Pixel(access->DepthBuffer(), 0, 0), 0u);

    window->SetClearColor(1, 1, 1, 1);
    // With a depth buffer the clear colour is set to white, yet the back surface must end up
    // black.
    window->SetWorldView(0, 0, 0, 1, true);
    EXPECT_EQ(Pixel(access->Back(), 0, 0), 0x000000u) << "the second clear replaces the colour with black";
    EXPECT_EQ(Pixel(access->DepthBuffer(), 0, 0), 0xFFFFu);
    // The world transform is reset, and its translation is gone.
    EXPECT_EQ(Transform(D3DTRANSFORMSTATE_WORLD)._41, 0.0f);
    // The camera is set after the clears all the same.
    EXPECT_FLOAT_EQ(Transform(D3DTRANSFORMSTATE_PROJECTION)._11, 2.0f / 800);
}

TEST_F(KWindowD3DMemoryTest, DevicesAreTriedFromTransformAndLightingDownToSoftware) {
    const struct {
        std::vector<std::string> offered;
        std::vector<std::string> tried;
        bool made;
    } drivers[] = {
        {{"RGB"}, {"TnLHal", "HAL", "RGB"}, true},
        {{"HAL", "RGB"}, {"TnLHal", "HAL"}, true},
        {{"TnLHal", "HAL", "RGB"}, {"TnLHal"}, true},
        {{"MMX"}, {"TnLHal", "HAL", "RGB"}, false},
    };
    // Only the names in devices are ones the spy will create. The set-up asks for TnLHal, then
    // HAL, then RGB, and stops at the first that succeeds. MMX is never asked for, so offering
    // only MMX fails, and it fails without a box.
    for (const auto& driver : drivers) {
        Make();
        InjectSpies();
        spy3D->devices.clear();
        for (const std::string& name : driver.offered) spy3D->devices[name] = 1;
        EXPECT_EQ(access->CreateDirectXContext(), driver.made);
        EXPECT_EQ(CallsStartingWith("CreateDevice "), driver.tried);
        EXPECT_EQ(access->Device() != nullptr, driver.made);
        if (driver.made) {
            // g_device is the graphic context's device pointer, which must be the one just
            // created.
            EXPECT_EQ(g_device, access->Device()) << "the graphic context took the new device";
            D3DVIEWPORT7 viewport{};
            ASSERT_EQ(access->Device()->GetViewport(&viewport), D3D_OK);
            // The viewport covers the window's 800 × 600 with depths up to 1.
            EXPECT_EQ(viewport.dwWidth, 800u);
            EXPECT_EQ(viewport.dwHeight, 600u);
            EXPECT_EQ(viewport.dvMaxZ, 1.0f);
        }
        EXPECT_TRUE(g_boxes.empty()) << "a missing device shows nothing";
        window.reset();
    }
}

TEST_F(KWindowD3DMemoryTest, WindowedSurfacesAreDescribedAsTheDisplayNeedsThem) {
    Make();
    InjectSpies();
    spyDraw->busyTests = 2; // another application holds the display for two tests
    ASSERT_TRUE(access->SetupWindowedSurfaces());
    // Two busy answers plus the one that succeeds make three tests, and only the normal, windowed
    // level is requested.
    EXPECT_EQ(spyDraw->cooperativeTests, 3);
    EXPECT_EQ(spyDraw->cooperativeLevels, std::vector<DWORD>{DDSCL_NORMAL});
    // Two descriptions, the primary and the back surface, because Make() asks for no depth buffer.
    ASSERT_EQ(spyDraw->descriptions.size(), 2u);
    const DDSURFACEDESC2& primary = spyDraw->descriptions[0];
    EXPECT_EQ(primary.dwFlags, DDSD_CAPS);
    EXPECT_EQ(primary.ddsCaps.dwCaps, 0x4200u);
    const DDSURFACEDESC2& back = spyDraw->descriptions[1];
    EXPECT_EQ(back.dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH);
    EXPECT_EQ(back.ddsCaps.dwCaps, 0x6040u);
    EXPECT_EQ(back.dwWidth, 800u);
    EXPECT_EQ(back.dwHeight, 600u);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(access->Primary()->GetClipper(&clipper), DD_OK) << "the primary keeps a clipper";
    clipper->Release();
    // Setting up the surfaces alone creates no device.
    EXPECT_EQ(access->Device(), nullptr) << "surfaces only";

    // A second set-up gives back the surfaces of the first.
    int alive = d3d7::LiveObjectCount();
    // The live count is unchanged after a second set-up, so the first set's objects were given
    // back.
    ASSERT_TRUE(access->SetupWindowedSurfaces());
    EXPECT_EQ(d3d7::LiveObjectCount(), alive);
}

TEST_F(KWindowD3DMemoryTest, WindowedSetupFailuresShowTheirBoxAndReturnFalse) {
    const struct {
        bool cooperative, primary, back;
        const char* box;
    } failures[] = {
        {true, false, false, "could not change cooperative level"},
        {false, true, false, "can't create primary surface for window mode"},
        {false, false, true, "can't create backbuffer"},
    };
    // Each flag makes one step fail. The single box recorded shows that the set-up stops at the
    // first failure and that each step has its own text.
    for (const auto& failure : failures) {
        g_boxes.clear();
        Make();
        InjectSpies();
        spyDraw->failCooperativeLevel = failure.cooperative;
        spyDraw->failPrimary = failure.primary;
        spyDraw->failBack = failure.back;
        EXPECT_FALSE(access->SetupWindowedSurfaces());
        EXPECT_EQ(g_boxes, std::vector<std::string>{failure.box});
        window.reset();
    }
}

// The Z formats are asked of TnLHal, HAL, MMX and RGB in turn, stopping at the first device that
// offers a format without stencil. A device missing from zFormats is still asked but offers
// nothing. TnLHal and HAL put the Z buffer in video memory, MMX and RGB in system memory.
TEST_F(KWindowD3DMemoryTest, TheFirstPlainZFormatWinsAndDecidesTheMemory) {
    const DDPIXELFORMAT z16 = ZFormat(DDPF_ZBUFFER, 16);
    const DDPIXELFORMAT z32 = ZFormat(DDPF_ZBUFFER, 32);
    const DDPIXELFORMAT z15s1 = ZFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 16, 1);
    const struct {
        const char* name;
        std::map<std::string, std::vector<DDPIXELFORMAT>> formats;
        std::vector<std::string> enumerated;
        DWORD memory;
    } drivers[] = {
        {"stencil passed over, first plain taken",
         {{"TnLHal", {z15s1, z16, z32}}, {"RGB", {z32}}},
         {"TnLHal"},
         DDSCAPS_VIDEOMEMORY},
        {"hardware", {{"HAL", {z16}}, {"RGB", {z32}}}, {"TnLHal", "HAL"}, DDSCAPS_VIDEOMEMORY},
        {"MMX is software", {{"MMX", {z16}}, {"RGB", {z32}}}, {"TnLHal", "HAL", "MMX"}, DDSCAPS_SYSTEMMEMORY},
        {"the layer's own: RGB only", {{"RGB", {z16}}}, {"TnLHal", "HAL", "MMX", "RGB"}, DDSCAPS_SYSTEMMEMORY},
    };
    for (const auto& driver : drivers) {
        Make(true);
        InjectSpies();
        spy3D->zFormats = driver.formats;
        ASSERT_TRUE(access->SetupWindowedSurfaces()) << driver.name;
        EXPECT_EQ(CallsStartingWith("EnumZBufferFormats "), driver.enumerated) << driver.name;
        // The Z buffer's description is the last one the spy recorded.
        const DDSURFACEDESC2& z = spyDraw->descriptions.back();
        EXPECT_EQ(z.dwFlags, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT) << driver.name;
        EXPECT_EQ(z.ddsCaps.dwCaps, DDSCAPS_ZBUFFER | driver.memory) << driver.name;
        EXPECT_EQ(std::memcmp(&z.ddpfPixelFormat, &z16, sizeof(z16)), 0) << driver.name;
        ASSERT_NE(access->DepthBuffer(), nullptr);
        // The Z buffer must be attached to the back surface. GetAttachedSurface adds a reference,
        // which is released below.
        DDSCAPS2 attached{};
        attached.dwCaps = DDSCAPS_ZBUFFER;
        IDirectDrawSurface7* found = nullptr;
        ASSERT_EQ(access->Back()->GetAttachedSurface(&attached, &found), DD_OK) << driver.name;
        EXPECT_EQ(found, access->DepthBuffer());
        found->Release();
        window.reset();
    }
    EXPECT_TRUE(g_boxes.empty());
}

// No device offers a format without stencil, so all four are asked. The record keeps only what the
// set-up filled in itself: size 32, the Z-buffer flag and zero depths. Creating a surface with it
// fails and shows the Z-buffer box, and no depth buffer is kept.
TEST_F(KWindowD3DMemoryTest, WithOnlyStencilFormatsTheBareRecordIsAskedForAndRefused) {
    const DDPIXELFORMAT z15s1 = ZFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 16, 1);
    const DDPIXELFORMAT z24s8 = ZFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32, 8);
    Make(true);
    InjectSpies();
    spy3D->zFormats = {{"TnLHal", {z24s8}}, {"HAL", {z15s1, z24s8}}, {"MMX", {z15s1}}, {"RGB", {z15s1}}};
    EXPECT_FALSE(access->SetupWindowedSurfaces());
    EXPECT_EQ(CallsStartingWith("EnumZBufferFormats "), (std::vector<std::string>{"TnLHal", "HAL", "MMX", "RGB"}));
    const DDSURFACEDESC2& z = spyDraw->descriptions.back();
    EXPECT_EQ(z.ddsCaps.dwCaps, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY) << "nothing found counts as hardware";
    EXPECT_EQ(z.ddpfPixelFormat.dwSize, 32u);
    EXPECT_EQ(z.ddpfPixelFormat.dwFlags, DDPF_ZBUFFER);
    EXPECT_EQ(z.ddpfPixelFormat.dwZBufferBitDepth, 0u);
    EXPECT_EQ(z.ddpfPixelFormat.dwStencilBitDepth, 0u);
    EXPECT_EQ(g_boxes, std::vector<std::string>{"can't create Z buffer"});
    EXPECT_EQ(access->DepthBuffer(), nullptr);
}

// Returns CANCEL on a null format or a null record. A stencil format is passed over: the return is
// OK, so the enumeration goes on, and the record is left untouched. The first plain format is
// copied whole into the record and the enumeration is cancelled.
TEST_F(KWindowD3DMemoryTest, TheFormatCallbackStopsOnNullAndOnAPlainFormatOnly) {
    DDPIXELFORMAT record{};
    record.dwSize = 32;
    record.dwFlags = DDPF_ZBUFFER;
    DDPIXELFORMAT stencil = ZFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 16, 1);
    DDPIXELFORMAT plain = ZFormat(DDPF_ZBUFFER, 16);
    EXPECT_EQ(KWindowD3DTestAccess::ZFormatCallback(nullptr, &record), D3DENUMRET_CANCEL);
    EXPECT_EQ(KWindowD3DTestAccess::ZFormatCallback(&plain, nullptr), D3DENUMRET_CANCEL);
    EXPECT_EQ(record.dwZBufferBitDepth, 0u);
    EXPECT_EQ(KWindowD3DTestAccess::ZFormatCallback(&stencil, &record), D3DENUMRET_OK);
    EXPECT_EQ(record.dwZBufferBitDepth, 0u);
    EXPECT_EQ(KWindowD3DTestAccess::ZFormatCallback(&plain, &record), D3DENUMRET_CANCEL);
    EXPECT_EQ(std::memcmp(&record, &plain, sizeof(record)), 0);
}

TEST_F(KWindowD3DMemoryTest, AFailedWindowedSetupShowsBothBoxesAndEndsWithStatus100) {
    // Only RGB offers a format, and it has stencil, so the Z buffer fails. Its box and then the
    // context's box reach standard error as ": text", with the null caption printed empty, before
    // the process exits with 100.
    auto failingSetup = [this] {
        Make(true);
        InjectSpies();
        spy3D->zFormats = {{"RGB", {ZFormat(DDPF_ZBUFFER | DDPF_STENCILBUFFER, 16, 1)}}};
        access->CreateDirectXContext();
    };
    EXPECT_EXIT(failingSetup(), ::testing::ExitedWithCode(100),
        ": can't create Z buffer\n: can't create directX context, please reinstall direct X\n");
}

TEST_F(KWindowD3DMemoryTest, ASetupThatNeverGetsTheDisplayGivesUpWithItsBoxAndStatus100) {
    for (bool fullScreen : {false, true}) {
        auto blockedSetup = [this, fullScreen] {
            alarm(20); // a wait without end fails here instead of hanging the run
            Make();
            access->Configure(800, 600, -1, fullScreen);
            InjectSpies();
            spyDraw->busyTests = 1 << 30; // another owner keeps the display
            // SetDisplayWaitLimit changes a static, but only inside the death-test child. At 300
            // ms the set-up gives up long before the alarm, and full-screen and windowed set-ups
            // each have their own box text.
            access->SetDisplayWaitLimit(300);
            access->CreateDirectXContext();
        };
        EXPECT_EXIT(blockedSetup(), ::testing::ExitedWithCode(100),
                    fullScreen ? ": can't create directX context for fullscreen, please reinstall direct X\n"
                               : ": can't create directX context, please reinstall direct X\n");
    }
}

TEST_F(KWindowD3DMemoryTest, ASetupWaitingForTheDisplayKeepsTakingMessages) {
    Make();
    InjectSpies();
    spyDraw->busyTests = 3;
    MSG message;
    // Empty the queue, then post one message, so the only message present is the one posted below.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostMessageA(nullptr, WM_USER, 0, 0);
    ASSERT_TRUE(access->SetupWindowedSurfaces());
    // Three busy answers and one success make four tests; the empty queue afterwards shows that
    // the waiting loop took the posted message.
    EXPECT_EQ(spyDraw->cooperativeTests, 4);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the wait took the waiting message";
}

TEST_F(KWindowD3DMemoryTest, ReleasingWithoutAContextDoesNothing) {
    Make();
    // Releasing with no context succeeds and leaves DirectDraw null, and ClearSurface accepts a
    // null surface.
    EXPECT_TRUE(access->ReleaseDirectX());
    EXPECT_EQ(access->DirectDraw(), nullptr);
    KWindowD3DTestAccess::ClearSurface(nullptr);
    // Without a device neither the camera nor the flip touches anything.
    window->SetWorldView(0, 0, 0, 1, true);
    window->FlipBackBuffer(false, true);
    EXPECT_EQ(d3d7::LiveObjectCount(), baseline);
}

} // namespace
