// The DirectX window on a real X display: what it shows windowed and full screen, how it
// presents, fades, toggles, ends, and how it re-makes a lost display.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphic/D3DGraphicContext.h"
#include "engine/window/KWindowD3D.h"
#include "platform/d3d7/TestHooks.h"
#include "platform/shared/Windows.h"
#include "tests/unit/D3D7Spies.h"
#include "tests/unit/KWindowD3DTestAccess.h"

using namespace d3d7test;

namespace {

const char* const kTitle = "Quorrel DirectX test";

struct Pixel {
    int r, g, b;
};

// What the X server shows at a screen position.
Pixel ScreenAt(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {-1, -1, -1};
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel pixel{-1, -1, -1};
    if (image) {
        XColor color{};
        color.pixel = XGetPixel(image, 0, 0);
        XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &color);
        pixel = {color.red >> 8, color.green >> 8, color.blue >> 8};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixel;
}

// The X window titled so, found from the root: where it is and how large, as the server has it.
bool FindWindowRect(Display* display, Window window, const char* title, XRectangle* rect) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        bool match = std::string(name) == title;
        XFree(name);
        if (match) {
            XWindowAttributes attributes;
            Window child;
            int x = 0, y = 0;
            XGetWindowAttributes(display, window, &attributes);
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            *rect = XRectangle{short(x), short(y), (unsigned short)attributes.width, (unsigned short)attributes.height};
            return true;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = FindWindowRect(display, children[i], title, rect);
        if (children) XFree(children);
    }
    return found;
}

XRectangle WindowRect(const char* title) {
    XRectangle rect{-1, -1, 0, 0};
    Display* display = XOpenDisplay(nullptr);
    if (!display) return rect;
    FindWindowRect(display, DefaultRootWindow(display), title, &rect);
    XCloseDisplay(display);
    return rect;
}

// Within what a 16-bit screen's five bits of red and blue keep.
void ExpectPixel(const Pixel& actual, int r, int g, int b, const std::string& where) {
    EXPECT_NEAR(actual.r, r, 5) << where;
    EXPECT_NEAR(actual.g, g, 5) << where;
    EXPECT_NEAR(actual.b, b, 5) << where;
}

std::vector<std::string> g_boxes;
int RecordBox(HWND, const char* text, const char*, UINT) {
    g_boxes.push_back(text ? text : "");
    return IDOK;
}

std::vector<UINT> g_messages;
bool RecordMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_ACTIVATE) g_messages.push_back(message * 10 + UINT(wParam));
    if (message == WM_CLOSE) g_messages.push_back(message * 10);
    return true;
}
bool SwallowClose(HWND, UINT message, WPARAM, LPARAM) { return message != WM_CLOSE; }

LRESULT OtherWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Delivers what is waiting until the window has the keyboard focus.
bool WaitForFocus(HWND hwnd) {
    for (int i = 0; i < 100; ++i) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        if (GetFocus() == hwnd) return true;
        Sleep(20);
    }
    return false;
}

class KWindowD3DDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        g_boxes.clear();
        g_messages.clear();
        SetMessageBoxShower(RecordBox);
        window.reset(static_cast<KWindowD3D*>(CreateKWindow(0, 0)));
        ASSERT_TRUE(window);
        ASSERT_EQ(g_useOpenGL, 0);
        access = std::make_unique<KWindowD3DTestAccess>(window.get());
    }
    void TearDown() override {
        window.reset();
        SetMessageBoxShower(nullptr);
        d3d7::SetReportedVideoMemory(false);
    }

    // Spies around the DirectDraw object and Direct3D the window is to use.
    void InjectSpies() {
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

    void Open(bool windowed) {
        ASSERT_TRUE(window->CreateGameWindow(800, 600, -1, windowed, kTitle)) << "needs an X display";
        ASSERT_NE(window->GetWindowHandle(), nullptr);
        ASSERT_NE(access->Device(), nullptr);
    }

    // Where the client area's top-left pixel is on the screen.
    POINT Origin() {
        POINT origin{0, 0};
        ClientToScreen(window->GetWindowHandle(), &origin);
        return origin;
    }

    // Shows a frame of one colour a few times over, letting the window settle.
    void ShowFrame(float r, float g, float b) {
        window->SetClearColor(r, g, b, 1);
        for (int i = 0; i < 4; ++i) {
            window->SetWorldView(0, 0, 0, 1, true);
            window->FlipBackBuffer(false, true);
            Sleep(10);
        }
    }

    int Count(const std::string& call) {
        int count = 0;
        for (const std::string& c : spy3D->calls) count += c == call;
        return count;
    }

    // The back surface's bits per pixel.
    DWORD BackBits() {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof(format);
        EXPECT_EQ(access->Back()->GetPixelFormat(&format), DD_OK);
        return format.dwRGBBitCount;
    }

    std::unique_ptr<KWindowD3D> window;
    std::unique_ptr<KWindowD3DTestAccess> access;
    SpyDirectDraw* spyDraw = nullptr;
    SpyDirect3D* spy3D = nullptr;
};

TEST_F(KWindowD3DDisplayTest, WindowedOpensCentredAndPresentsTheClearedFrame) {
    InjectSpies();
    Open(true);
    HWND hwnd = window->GetWindowHandle();
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    char title[64] = {};
    GetWindowTextA(hwnd, title, sizeof(title));
    EXPECT_STREQ(title, kTitle);
    POINT origin = Origin();
    EXPECT_EQ(origin.x, (GetSystemMetrics(SM_CXSCREEN) - 800) / 2);
    EXPECT_EQ(origin.y, (GetSystemMetrics(SM_CYSCREEN) - 600) / 2);
    ExpectPixel(ScreenAt(origin.x + 400, origin.y + 300), 0, 0, 0, "the set-up clears to black");

    window->frameInterval = -1;
    auto* primary = new SpySurface(access->Primary());
    access->Primary() = primary;
    ShowFrame(1, 0, 0);
    ExpectPixel(ScreenAt(origin.x, origin.y), 255, 0, 0, "top-left pixel");
    ExpectPixel(ScreenAt(origin.x + 799, origin.y + 599), 255, 0, 0, "bottom-right pixel");
    EXPECT_TRUE(spyDraw->verticalBlankWaits.empty()) << "frameInterval -1 waits for nothing";
    EXPECT_EQ(primary->blts, std::vector<DWORD>(4, DDBLT_WAIT));

    window->frameInterval = 0;
    window->FlipBackBuffer(false, true);
    EXPECT_EQ(spyDraw->verticalBlankWaits, std::vector<DWORD>{DDWAITVB_BLOCKBEGIN});
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(KWindowD3DDisplayTest, FullScreenRunsAt16BitsWithThePictureCentred) {
    d3d7::SetReportedVideoMemory(true, 33554432);
    InjectSpies();
    Open(false);
    EXPECT_EQ(access->Depth(), 16) << "depth -1 becomes 16";
    EXPECT_EQ(spyDraw->displayModes, std::vector<std::string>{"800x600x16"});
    EXPECT_EQ(spyDraw->cooperativeLevels, std::vector<DWORD>{0x813});
    ASSERT_FALSE(spyDraw->descriptions.empty());
    const DDSURFACEDESC2& primaryDescription = spyDraw->descriptions[0];
    EXPECT_EQ(primaryDescription.dwFlags, DDSD_CAPS | DDSD_BACKBUFFERCOUNT);
    EXPECT_EQ(primaryDescription.ddsCaps.dwCaps, 0x6218u);
    EXPECT_EQ(primaryDescription.dwBackBufferCount, 1u);
    EXPECT_EQ(BackBits(), 16u);
    EXPECT_EQ(window->GetVideoMemory(), 32768);
    EXPECT_EQ(DWORD(GetWindowLongA(window->GetWindowHandle(), GWL_STYLE)), WS_POPUP | WS_VISIBLE);

    auto* primary = new SpySurface(access->Primary());
    access->Primary() = primary;
    window->frameInterval = -1;
    ShowFrame(1, 0, 0);
    window->frameInterval = 0;
    window->FlipBackBuffer(false, true);
    std::vector<DWORD> expectedFlips(4, 0);
    expectedFlips.push_back(DDFLIP_WAIT);
    EXPECT_EQ(primary->flips, expectedFlips);

    XRectangle covered = WindowRect(kTitle);
    EXPECT_EQ(covered.x, 0);
    EXPECT_EQ(covered.y, 0);
    EXPECT_EQ(covered.width, GetSystemMetrics(SM_CXSCREEN)) << "the window covers the screen";
    EXPECT_EQ(covered.height, GetSystemMetrics(SM_CYSCREEN));
    int left = (GetSystemMetrics(SM_CXSCREEN) - 800) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - 600) / 2;
    ExpectPixel(ScreenAt(left, top), 255, 0, 0, "picture's top-left corner");
    ExpectPixel(ScreenAt(left + 799, top + 599), 255, 0, 0, "picture's bottom-right corner");
    if (left > 0) ExpectPixel(ScreenAt(left - 1, top), 0, 0, 0, "left border");
    if (top > 0) ExpectPixel(ScreenAt(left, top - 1), 0, 0, 0, "top border");
}

TEST_F(KWindowD3DDisplayTest, FadeDarkensThePresentedFrame) {
    Open(true);
    window->frameInterval = -1;
    POINT origin = Origin();
    const struct {
        float level;
        int value;
    } cases[] = {{0.25f, 64}, {0.5f, 128}, {2.0f, 255}, {1.0f, 255}, {-1.0f, 0}};
    for (const auto& c : cases) {
        window->SetFadeLevel(c.level);
        g_currentTexture = access->Back(); // any texture the pictures may have set
        ShowFrame(1, 1, 1);
        std::string where = "fade level " + std::to_string(c.level);
        ExpectPixel(ScreenAt(origin.x + 400, origin.y + 300), c.value, c.value, c.value, where);
        ExpectPixel(ScreenAt(origin.x + 799, origin.y + 599), c.value, c.value, c.value, where);
        if (c.level < 1) {
            EXPECT_EQ(g_currentTexture, nullptr) << "the fade takes the texture off";
        }
    }
}

TEST_F(KWindowD3DDisplayTest, ACloseRequestSetsQuitAndPostsAQuitMessageButKeepsTheWindow) {
    Open(true);
    HWND hwnd = window->GetWindowHandle();
    window->SetMessageCallback(SwallowClose);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    window->FlipBackBuffer(false, true);
    EXPECT_FALSE(window->IsQuit()) << "the raw callback swallowed it";

    window->SetMessageCallback(RecordMessage);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    window->FlipBackBuffer(false, true);
    EXPECT_EQ(g_messages, std::vector<UINT>{WM_CLOSE * 10});
    EXPECT_TRUE(window->IsQuit());
    EXPECT_TRUE(IsWindow(hwnd)) << "a close request does not destroy the window";

    // The flip's message loop took the quit message along; handled directly it stays queued.
    window->SetMessageCallback(nullptr);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    bool sawQuit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) sawQuit |= message.message == WM_QUIT;
    EXPECT_TRUE(sawQuit);

    // Terminate posts nothing.
    window->Terminate();
    sawQuit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) sawQuit |= message.message == WM_QUIT;
    EXPECT_FALSE(sawQuit);
}

TEST_F(KWindowD3DDisplayTest, FlipWithoutADeviceProcessesNoMessages) {
    MSG earlier;
    while (PeekMessageA(&earlier, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostQuitMessage(7);
    window->FlipBackBuffer(false, true);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, WPARAM(7));
}

TEST_F(KWindowD3DDisplayTest, ToggleFullScreenBothWaysKeepsAWorkingDevice) {
    Open(true);
    window->frameInterval = -1;
    HWND hwnd = window->GetWindowHandle();

    window->ToggleFullScreen(true);
    ASSERT_NE(access->Device(), nullptr);
    EXPECT_TRUE(access->FullScreen());
    EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    EXPECT_EQ(BackBits(), 16u);
    EXPECT_EQ(g_device, access->Device());
    IDirect3DDevice7* fullScreenDevice = access->Device();
    window->ToggleFullScreen(true);
    EXPECT_EQ(access->Device(), fullScreenDevice) << "already full screen: nothing changes";
    ShowFrame(0, 1, 0);
    int left = (GetSystemMetrics(SM_CXSCREEN) - 800) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - 600) / 2;
    ExpectPixel(ScreenAt(left + 400, top + 300), 0, 255, 0, "full screen");
    ExpectPixel(ScreenAt(left + 799, top + 599), 0, 255, 0, "full screen corner");
    EXPECT_EQ(WindowRect(kTitle).width, GetSystemMetrics(SM_CXSCREEN)) << "the window covers the screen";

    window->ToggleFullScreen(false);
    ASSERT_NE(access->Device(), nullptr);
    EXPECT_FALSE(access->FullScreen());
    EXPECT_EQ(DWORD(GetWindowLongA(hwnd, GWL_STYLE)), WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    IDirect3DDevice7* windowedDevice = access->Device();
    window->ToggleFullScreen(false);
    EXPECT_EQ(access->Device(), windowedDevice);
    ShowFrame(0, 0, 1);
    POINT origin = Origin();
    ExpectPixel(ScreenAt(origin.x + 400, origin.y + 300), 0, 0, 255, "windowed again");
    ExpectPixel(ScreenAt(origin.x + 799, origin.y + 599), 0, 0, 255, "windowed corner");
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(KWindowD3DDisplayTest, ALossWithTheFocusIsRepairedByTheNextFlip) {
    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        window.reset(static_cast<KWindowD3D*>(CreateKWindow(0, 0)));
        access = std::make_unique<KWindowD3DTestAccess>(window.get());
        InjectSpies();
        Open(windowed);
        window->frameInterval = -1;
        ShowFrame(0, 0, 1);
        ASSERT_TRUE(WaitForFocus(window->GetWindowHandle()));
        g_messages.clear();
        window->SetMessageCallback(RecordMessage);

        int devices = Count("CreateDevice RGB");
        int buffers = Count("CreateVertexBuffer");
        d3d7::ForceSurfaceLoss(spyDraw->inner, false);
        g_deviceLost = true; // as drawing would have found it
        g_vertexBufferUsed = 17;
        window->FlipBackBuffer(false, true);

        EXPECT_EQ(Count("CreateDevice RGB"), devices + 1);
        EXPECT_EQ(Count("CreateVertexBuffer"), buffers + 1) << "a fresh vertex buffer";
        EXPECT_FALSE(g_deviceLost);
        EXPECT_EQ(g_vertexBufferUsed, 0);
        EXPECT_EQ(g_device, access->Device());
        EXPECT_EQ(access->Primary()->IsLost(), DD_OK);
        EXPECT_EQ(g_messages, (std::vector<UINT>{WM_ACTIVATE * 10, WM_ACTIVATE * 10 + 1}));

        ShowFrame(1, 0, 0);
        EXPECT_FALSE(g_deviceLost);
        int x = windowed ? Origin().x : (GetSystemMetrics(SM_CXSCREEN) - 800) / 2;
        int y = windowed ? Origin().y : (GetSystemMetrics(SM_CYSCREEN) - 600) / 2;
        ExpectPixel(ScreenAt(x + 400, y + 300), 255, 0, 0, "drawn after the repair");
        window->SetMessageCallback(nullptr);
    }
}

TEST_F(KWindowD3DDisplayTest, ALossWithoutTheFocusWaitsForTheFocus) {
    InjectSpies();
    Open(true);
    window->frameInterval = -1;
    HWND hwnd = window->GetWindowHandle();
    ASSERT_TRUE(WaitForFocus(hwnd));

    WNDCLASSA otherClass{};
    otherClass.lpfnWndProc = OtherWindowProcedure;
    otherClass.lpszClassName = "QuorrelOtherWindow";
    RegisterClassA(&otherClass);
    HWND other = CreateWindowExA(0, "QuorrelOtherWindow", "other", WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetFocus(other);
    ASSERT_TRUE(WaitForFocus(other));

    int devices = Count("CreateDevice RGB");
    d3d7::ForceSurfaceLoss(spyDraw->inner, false);
    for (int i = 0; i < 3; ++i) window->FlipBackBuffer(false, true);
    EXPECT_EQ(Count("CreateDevice RGB"), devices) << "nothing is re-made without the focus";
    EXPECT_TRUE(g_deviceLost) << "drawing is suspended meanwhile";
    EXPECT_EQ(access->Primary()->IsLost(), DDERR_SURFACELOST);

    SetFocus(hwnd);
    ASSERT_TRUE(WaitForFocus(hwnd));
    window->FlipBackBuffer(false, true);
    EXPECT_EQ(Count("CreateDevice RGB"), devices + 1);
    EXPECT_FALSE(g_deviceLost);
    ShowFrame(0, 1, 0);
    POINT origin = Origin();
    ExpectPixel(ScreenAt(origin.x + 400, origin.y + 300), 0, 255, 0, "drawn after the repair");
    DestroyWindow(other);
}

// Maps a white window of another client over a part of the screen, then takes it away, as a
// window dragged across leaves that part to be repainted.
void CoverAndUncover(int x, int y, int width, int height) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    int screen = DefaultScreen(display);
    Window cover = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, unsigned(width), unsigned(height), 0,
                                       WhitePixel(display, screen), WhitePixel(display, screen));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, cover, CWOverrideRedirect, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    Sleep(200);
    ExpectPixel(ScreenAt(x + width / 2, y + height / 2), 255, 255, 255, "the cover is shown");
    XDestroyWindow(display, cover);
    XSync(display, False);
    XCloseDisplay(display);
}

TEST_F(KWindowD3DDisplayTest, UncoveredPartsShowTheLastFrameAndABlackBorderAgain) {
    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "windowed" : "full screen");
        window.reset(static_cast<KWindowD3D*>(CreateKWindow(0, 0)));
        access = std::make_unique<KWindowD3DTestAccess>(window.get());
        Open(windowed);
        window->frameInterval = -1;
        ShowFrame(1, 0, 0);
        int x = windowed ? Origin().x : (GetSystemMetrics(SM_CXSCREEN) - 800) / 2;
        int y = windowed ? Origin().y : (GetSystemMetrics(SM_CYSCREEN) - 600) / 2;
        ExpectPixel(ScreenAt(x + 100, y + 100), 255, 0, 0, "the frame before");

        // Over part of the picture and, in full screen, the border beside it; nothing is
        // presented afterwards, only messages are handled.
        int left = windowed ? x + 50 : 0;
        CoverAndUncover(left, y + 50, x + 200 - left, 200);
        for (int i = 0; i < 20; ++i) {
            window->ProcessEvents();
            Sleep(10);
        }
        ExpectPixel(ScreenAt(x + 100, y + 100), 255, 0, 0, "the picture after");
        ExpectPixel(ScreenAt(x + 199, y + 249), 255, 0, 0, "the picture's uncovered corner");
        if (!windowed && x > 0) ExpectPixel(ScreenAt(x - 1, y + 100), 0, 0, 0, "the border after");
    }
}

TEST_F(KWindowD3DDisplayTest, ARefusedDisplayModeShowsBothBoxesAndEndsWithStatus100) {
    // Larger than the screen: no mode of that size, and nothing to centre it in.
    auto open = [this] { window->CreateGameWindow(2000, 1500, -1, false, kTitle); };
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(100),
                ": Could not switch screen to 2000x1500 16 bits\n"
                ": can't create directX context for fullscreen, please reinstall direct X\n");
}

} // namespace
