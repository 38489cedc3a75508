// The OpenGL window on a real X display: message dispatch, world view, fade, frame cap,
// full screen and input from the X server.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Clock.h"
#include "engine/window/KEvent.h"
#include "engine/window/KWindowGL.h"
#include "platform/linux/win32/TestHooks.h"
#include "platform/shared/Windows.h"

namespace {

// The fields are ints so that ScreenAt can report a failure as -1 in every channel.
struct Pixel {
    int r, g, b;
};

// Reads the frame last shown: the back buffer still holds it after the swap here.
Pixel BackBufferAt(int x, int y, int height = 600) {
    unsigned char rgba[4] = {};
    glReadBuffer(GL_BACK);
    // GL rows count from the bottom, so y is flipped against the window height. With the default
    // height of 600, y = 0 reads row 599.
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

// What the X server shows at a screen position.
Pixel ScreenAt(int x, int y) {
    // Opens and closes its own display connection on each call. It gives {-1, -1, -1} when there
    // is no display or the image cannot be read.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {-1, -1, -1};
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel pixel{-1, -1, -1};
    if (image) {
        XColor color{};
        color.pixel = XGetPixel(image, 0, 0);
        XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &color);
        // XColor channels are 16-bit, and shifting right by 8 scales them to 0..255.
        pixel = {color.red >> 8, color.green >> 8, color.blue >> 8};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixel;
}

void ExpectPixel(const Pixel& actual, int r, int g, int b, const char* where) {
    EXPECT_NEAR(actual.r, r, 2) << where;
    EXPECT_NEAR(actual.g, g, 2) << where;
    EXPECT_NEAR(actual.b, b, 2) << where;
}

// Log shared by the four callbacks below. It is cleared in SetUp and by DrainQueue, so each test
// compares only its own messages.
std::vector<std::string> g_calls;

// Returning true lets the message go on to the event callback and the window.
bool RecordMessage(HWND, UINT message, WPARAM, LPARAM) {
    g_calls.push_back("raw " + std::to_string(message));
    return true;
}
// Returns false only for WM_CLOSE. The tests show that this keeps the close from the event
// callback and from the quit flag.
bool SwallowClose(HWND, UINT message, WPARAM, LPARAM) {
    g_calls.push_back("raw " + std::to_string(message));
    return message != WM_CLOSE;
}
bool RecordEvent(KEvent* event) {
    g_calls.push_back("event " + std::to_string(event->message) + " type " + std::to_string(event->type));
    return true;
}
bool SwallowCloseEvent(KEvent* event) {
    g_calls.push_back("event " + std::to_string(event->message));
    return event->message != WM_CLOSE;
}

class KWindowGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        // CreateKWindow(1, 0) is cast to KWindowGL here, and the next line checks that g_useOpenGL
        // is 1 after the call.
        window.reset(static_cast<KWindowGL*>(CreateKWindow(1, 0)));
        ASSERT_TRUE(window);
        ASSERT_EQ(g_useOpenGL, 1);
    }

    void Open(bool windowed = true) {
        // This needs a reachable X display and fails otherwise.
        ASSERT_TRUE(window->CreateGameWindow(800, 600, -1, windowed, "Quorrel test")) << "needs an X display";
        ASSERT_NE(window->GetWindowHandle(), nullptr);
    }

    // Delivers every message that is waiting, one per call as the window does.
    void Pump(int times = 50) {
        for (int i = 0; i < times; ++i) window->ProcessEvents();
    }

    // Dispatches everything left over from opening the window, then clears the log, so a test sees
    // only the messages it posts.
    void DrainQueue() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        g_calls.clear();
    }

    std::unique_ptr<KWindowGL> window;
};

TEST_F(KWindowGLTest, RawCallbackSeesMessagesBeforeTheEventCallback) {
    Open();
    DrainQueue();
    window->SetMessageCallback(RecordMessage);
    window->SetEventCallback(RecordEvent);
    PostMessageA(window->GetWindowHandle(), WM_PAINT, 0, 0);
    PostMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0);
    window->ProcessEvents();
    // One message per call: the close request is still waiting.
    EXPECT_FALSE(window->IsQuit());
    window->ProcessEvents();
    // 15 and 16 are WM_PAINT and WM_CLOSE. The raw callback sees each message just before the
    // event callback does, and both events have type 0.
    const std::vector<std::string> expected = {"raw 15", "event 15 type 0", "raw 16", "event 16 type 0"};
    EXPECT_EQ(g_calls, expected);
    EXPECT_TRUE(window->IsQuit());
}

TEST_F(KWindowGLTest, SwallowedCloseRequestsLeaveTheWindowRunning) {
    Open();
    DrainQueue();

    window->SetMessageCallback(SwallowClose);
    window->SetEventCallback(RecordEvent);
    PostMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0);
    window->ProcessEvents();
    EXPECT_FALSE(window->IsQuit());
    EXPECT_EQ(g_calls, std::vector<std::string>{"raw 16"}) << "the event callback must not see it";

    g_calls.clear();
    window->SetMessageCallback(nullptr);
    window->SetEventCallback(SwallowCloseEvent);
    PostMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0);
    window->ProcessEvents();
    EXPECT_FALSE(window->IsQuit());
    EXPECT_EQ(g_calls, std::vector<std::string>{"event 16"});

    // With neither callback set, WM_CLOSE reaches the window and sets the quit flag.
    window->SetEventCallback(nullptr);
    PostMessageA(window->GetWindowHandle(), WM_CLOSE, 0, 0);
    window->ProcessEvents();
    EXPECT_TRUE(window->IsQuit());
}

TEST_F(KWindowGLTest, TerminateSetsQuitAndPostsAQuitMessage) {
    Open();
    DrainQueue();
    window->Terminate();
    EXPECT_TRUE(window->IsQuit());
    MSG message;
    bool sawQuit = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) sawQuit |= message.message == WM_QUIT;
    EXPECT_TRUE(sawQuit);
}

TEST_F(KWindowGLTest, SetWorldViewBuildsTheCameraMatrices) {
    Open();
    // The arguments are a shift of (10, 20), a turn of 90 and a zoom of 2. The turned shift is
    // (-20, 10). Point (410, 300) is (10, 0) from the centre, which becomes (20, 0) doubled and
    // (0, 20) turned, then (400, 320) + (-20, 10) = (380, 330).
    window->SetWorldView(10, 20, 90, 2, false);
    float modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // A point p lands at c + R*S*(p - c) + R*(x, y), c = (400, 300).
    auto transform = [&](float px, float py, float* out) {
        out[0] = modelView[0] * px + modelView[4] * py + modelView[12];
        out[1] = modelView[1] * px + modelView[5] * py + modelView[13];
    };
    float at[2];
    transform(400, 300, at); // the centre moves only by the turned shift (-20, 10)
    EXPECT_NEAR(at[0], 380, 1e-3);
    EXPECT_NEAR(at[1], 310, 1e-3);
    transform(410, 300, at); // 10 pixels right of the centre: doubled and turned up
    EXPECT_NEAR(at[0], 380, 1e-3);
    EXPECT_NEAR(at[1], 330, 1e-3);
    EXPECT_EQ(modelView[10], 0.0f) << "z is flattened";

    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // These entries match an orthographic projection over 0..800 by 0..600 with a depth span of
    // 200.
    EXPECT_NEAR(projection[0], 2.0 / 800, 1e-7);
    EXPECT_NEAR(projection[5], 2.0 / 600, 1e-7);
    EXPECT_NEAR(projection[10], -2.0 / 200, 1e-7);
    EXPECT_NEAR(projection[12], -1, 1e-6);
    EXPECT_NEAR(projection[13], -1, 1e-6);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    window->SetDefaultWorldView();
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // Indices 0, 5, 10 and 15 are the diagonal. Every one is 1 except index 10, which stays 0
    // because z is still flattened.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(modelView[i], i % 5 == 0 && i != 10 ? 1 : 0, 1e-6) << i;

    window->SetWorldView(10, 20, 0, 0, false); // zoom 0: no shift at all, nothing divided by 0
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_FALSE(std::isnan(modelView[12]));
}

TEST_F(KWindowGLTest, SetWorldViewClearsOnlyWhenAsked) {
    Open();
    window->SetClearColor(1, 0, 0, 1);
    // The last argument decides whether the back buffer is cleared. The second call, with a new
    // blue clear colour, must leave the red in place.
    window->SetWorldView(0, 0, 0, 1, true);
    ExpectPixel(BackBufferAt(5, 5), 255, 0, 0, "cleared to the clear colour");
    window->SetClearColor(0, 0, 1, 1);
    window->SetWorldView(0, 0, 0, 1, false);
    ExpectPixel(BackBufferAt(5, 5), 255, 0, 0, "left alone");
}

TEST_F(KWindowGLTest, FadeDarkensThePresentedFrame) {
    Open();
    window->frameInterval = -1;
    const struct {
        float level;
        int value;
    } cases[] = {{0.25f, 64}, {1.5f, 255}, {1.0f, 255}, {0.0f, 0}, {-1.0f, 0}};
    window->SetClearColor(1, 1, 1, 1);
    for (const auto& c : cases) {
        window->SetFadeLevel(c.level);
        window->SetWorldView(0, 0, 0, 1, true);
        window->FlipBackBuffer(false, false);
        std::string where = "fade level " + std::to_string(c.level);
        ExpectPixel(BackBufferAt(400, 300), c.value, c.value, c.value, where.c_str());
        // Both the centre and the bottom-left corner are checked, so the whole presented frame is
        // faded and not just part of it.
        ExpectPixel(BackBufferAt(0, 599), c.value, c.value, c.value, where.c_str());
    }
}

TEST_F(KWindowGLTest, FrameIntervalSpacesTheFlips) {
    Open();
    window->frameInterval = 20;
    // This first flip sets the starting point for the spacing, so the three flips timed below each
    // wait out a full 20 ms.
    window->FlipBackBuffer(false, true);
    uint32_t start = GetMilliseconds();
    for (int i = 0; i < 3; ++i) window->FlipBackBuffer(false, true);
    // The unsigned subtraction stays correct even if the millisecond counter wraps between the two
    // reads.
    EXPECT_GE(uint32_t(GetMilliseconds() - start), 60u);
}

TEST_F(KWindowGLTest, TheAccelerationTestAcceptsMesaAndRestoresTheQuitFlag) {
    // Running the check both before a window exists and after Terminate must leave the quit flag
    // as it was.
    EXPECT_TRUE(window->TestHardwareAcceleration());
    EXPECT_FALSE(window->IsQuit());
    Open();
    window->Terminate();
    EXPECT_TRUE(window->TestHardwareAcceleration());
    EXPECT_FALSE(window->IsQuit());
}

TEST_F(KWindowGLTest, FullScreenCoversTheScreenWithThePictureCentred) {
    Open(false);
    EXPECT_EQ(window->GetWidth(), 800);
    EXPECT_EQ(window->GetHeight(), 600);
    window->frameInterval = -1;
    window->SetClearColor(1, 0, 0, 1);
    // Let the window settle over the screen, then show a red frame.
    for (int i = 0; i < 10; ++i) {
        window->SetWorldView(0, 0, 0, 1, true);
        window->FlipBackBuffer(false, false);
        Pump(5);
    }
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The 800 x 600 picture is centred on the screen. On a 1024 x 768 screen, for example, left is
    // 112 and top is 84.
    int left = (screenWidth - 800) / 2;
    int top = (screenHeight - 600) / 2;
    ExpectPixel(ScreenAt(left, top), 255, 0, 0, "picture's top-left corner");
    ExpectPixel(ScreenAt(left + 799, top + 599), 255, 0, 0, "picture's bottom-right corner");
    // The black borders exist only when the screen is larger than the picture, so they are checked
    // only then.
    if (left > 0) {
        ExpectPixel(ScreenAt(left - 1, top), 0, 0, 0, "left border");
        ExpectPixel(ScreenAt(left + 800, top + 599), 0, 0, 0, "right border");
    }
    if (top > 0) ExpectPixel(ScreenAt(left, top - 1), 0, 0, 0, "top border");

    window->ToggleFullScreen(false);
    RECT client;
    GetClientRect(window->GetWindowHandle(), &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    // Back in a window, the client area is 800 x 600 and the popup style is gone.
    EXPECT_EQ(GetWindowLongA(window->GetWindowHandle(), GWL_STYLE) & WS_POPUP, 0);
}

bool g_sawKeyDown, g_sawKeyUp, g_sawChar;
KEvent g_keyDown, g_keyUp, g_char;

bool RecordKeys(KEvent* event) {
    // Keeps only the first event of each kind, so key repeats or later events cannot overwrite
    // what the test checks.
    if (event->type == KEventKeyDown && !g_sawKeyDown) g_keyDown = *event, g_sawKeyDown = true;
    if (event->type == KEventKeyUp && !g_sawKeyUp) g_keyUp = *event, g_sawKeyUp = true;
    if (event->type == KEventChar && !g_sawChar) g_char = *event, g_sawChar = true;
    return true;
}

TEST_F(KWindowGLTest, KeysTypedOnTheXServerBecomeEvents) {
    Open();
    window->SetEventCallback(RecordKeys);
    // Waits up to about 20 rounds of pumping for focus, because X delivers key events only to the
    // focused window.
    for (int i = 0; i < 20 && !window->HasFocus(); ++i) {
        Pump(5);
        Sleep(20);
    }
    ASSERT_TRUE(window->HasFocus());
    Pump();
    ASSERT_EQ(std::system("xdotool key a"), 0);
    for (int i = 0; i < 100 && !(g_sawKeyDown && g_sawKeyUp && g_sawChar); ++i) {
        Pump(5);
        Sleep(10);
    }
    ASSERT_TRUE(g_sawKeyDown && g_sawKeyUp && g_sawChar);
    // 0x41 is the virtual key of A. The key-down event carries the scan code in character, while
    // the key-up event carries 0x41 there.
    EXPECT_EQ(g_keyDown.virtualKey, 0x41);
    EXPECT_EQ(g_keyDown.key, KKeyA);
    EXPECT_EQ(g_keyDown.character, 0x1E) << "the keyboard's scan code of A";
    EXPECT_EQ(g_keyDown.message, uint32_t(WM_KEYDOWN));
    EXPECT_EQ(g_keyUp.key, KKeyA);
    EXPECT_EQ(g_keyUp.character, 0x41);
    EXPECT_EQ(g_char.character, 'a');
}

TEST_F(KWindowGLTest, SoftwareCursorIsDrawnAtTheMouse) {
    Open();
    window->frameInterval = -1;
    window->SetSoftwareCursor(true);
    int windowX = 0, windowY = 0;
    {
        // Where the client area sits on the screen.
        POINT probe{0, 0};
        // Converting screen (0, 0) to client coordinates gives minus the client area's screen
        // position. For example, a client area at (300, 200) gives (-300, -200).
        ScreenToClient(window->GetWindowHandle(), &probe);
        windowX = -probe.x;
        windowY = -probe.y;
    }
    std::string move = "xdotool mousemove " + std::to_string(windowX + 100) + " " + std::to_string(windowY + 50);
    ASSERT_EQ(std::system(move.c_str()), 0);
    window->SetClearColor(0, 0, 1, 1);
    // Events are pumped before each frame, so the pointer motion is read before the cursor is
    // drawn.
    for (int i = 0; i < 3; ++i) {
        Pump(5);
        window->SetWorldView(0, 0, 0, 1, true);
        window->FlipBackBuffer(false, false);
    }
    EXPECT_EQ(GetMouseX(), 100);
    EXPECT_EQ(GetMouseY(), 50);
    // The hot spot at (100, 50) is white, the arrow's inside is black, and 10 pixels to the right
    // the blue frame shows.
    ExpectPixel(BackBufferAt(100, 50), 255, 255, 255, "hot spot: white outline");
    ExpectPixel(BackBufferAt(101, 52), 0, 0, 0, "inside the arrow: black");
    ExpectPixel(BackBufferAt(110, 50), 0, 0, 255, "beside the arrow: the frame");
}

TEST_F(KWindowGLTest, DeletingAWindowThatChangedNoModeLeavesTheModeInForce) {
    // A windowed window at the desktop's depth never switches the display; another window's
    // full screen (here the switch it would make) must outlive it.
    platform::OfferExtraDisplayMode(640, 480, 32);
    Open();
    DEVMODEA otherWindowsMode{};
    otherWindowsMode.dmSize = sizeof(otherWindowsMode);
    otherWindowsMode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    otherWindowsMode.dmPelsWidth = 640;
    otherWindowsMode.dmPelsHeight = 480;
    // Stands in for a full-screen switch that another window made, after this window was opened.
    ASSERT_EQ(ChangeDisplaySettingsA(&otherWindowsMode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);

    window.reset();
    DEVMODEA current{};
    current.dmSize = sizeof(current);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 640u);
    EXPECT_EQ(current.dmPelsHeight, 480u);

    // Restores the desktop mode and removes the extra mode, so later tests see only the real
    // display modes.
    ChangeDisplaySettingsA(nullptr, 0);
    platform::ForgetExtraDisplayModes();
}

LRESULT OtherWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Opens the window, lets another window take the focus, asks the window to close and flips
// waiting for the focus: the flip must come back with the window quitting. Ends the process
// with 0 then, 1 when the flip came back otherwise, and by the alarm when it never does.
void CloseWhileAnotherWindowHasTheFocus(KWindowGL* window, bool quitMessage) {
    alarm(15);
    // Exit codes 2 and 3 mark a failure to set up, kept apart from code 1, which means the flip
    // came back without quitting.
    if (!window->CreateGameWindow(800, 600, -1, true, "Quorrel test")) std::exit(2);
    HWND hwnd = window->GetWindowHandle();
    WNDCLASSA otherClass{};
    otherClass.lpfnWndProc = OtherWindowProcedure;
    otherClass.lpszClassName = "QuorrelOtherWindow";
    RegisterClassA(&otherClass);
    HWND other = CreateWindowExA(0, "QuorrelOtherWindow", "other", WS_VISIBLE | WS_CAPTION, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    SetFocus(other);
    // Pumps the queue until the other window really holds the focus, for at most about 2 seconds.
    for (int i = 0; i < 100 && GetFocus() != other; ++i) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(20);
    }
    if (GetFocus() != other) std::exit(3);
    if (quitMessage) {
        window->Terminate();
    } else {
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    window->FlipBackBuffer(true, true);
    std::exit(window->IsQuit() && GetFocus() == other ? 0 : 1);
}

TEST_F(KWindowGLTest, TheFocusWaitEndsOnACloseOrQuitRequest) {
    // The threadsafe style runs each death statement in a newly started copy of the test binary
    // instead of in a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each call runs in its own child with the fixture's fresh, unopened window. One closes with
    // WM_CLOSE and the other with Terminate, and both must end with code 0.
    EXPECT_EXIT(CloseWhileAnotherWindowHasTheFocus(window.get(), false), ::testing::ExitedWithCode(0), "")
        << "close request";
    EXPECT_EXIT(CloseWhileAnotherWindowHasTheFocus(window.get(), true), ::testing::ExitedWithCode(0), "")
        << "quit message";
}

} // namespace
