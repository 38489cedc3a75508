// The pixel format a window asks for is the one it gets: a depth buffer only when asked for, of
// at least the bits asked, in the window's own framebuffer and in the offscreen one that shows a
// picture centred on a larger window; and the OpenGL window asks for it only when told to.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/window/KWindowGL.h"
#include "platform/shared/Wgl.h"
#include "platform/shared/Windows.h"

namespace {

LRESULT PixelFormatWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

PIXELFORMATDESCRIPTOR Request(int depthBits) {
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = BYTE(depthBits);
    return format;
}

// Whether the screen is larger than width x height, so that a full-screen picture of that size
// shows centred.
bool ScreenLargerThan(int width, int height) {
    return GetSystemMetrics(SM_CXSCREEN) > width || GetSystemMetrics(SM_CYSCREEN) > height;
}

GLint DepthBits() {
    GLint bits = -1;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}

GLint DrawFramebuffer() {
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return bound;
}

// Whether a depth test keeps a nearer quad in front of a farther one drawn after it: only with a
// depth buffer does the nearer one stay.
bool NearerQuadStaysInFront() {
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    auto quad = [](float z, float r, float g) {
        glColor3f(r, g, 0);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, z);
        glVertex3f(1, -1, z);
        glVertex3f(1, 1, z);
        glVertex3f(-1, 1, z);
        glEnd();
    };
    quad(-0.5f, 1, 0); // near, red
    quad(0.5f, 0, 1);  // far, green
    unsigned char rgba[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glDisable(GL_DEPTH_TEST);
    return rgba[0] > 200 && rgba[1] < 50;
}

// Where the program puts its test windows' client area on the screen.
constexpr int kLeft = 40;
constexpr int kTop = 30;

// The colour the X screen shows at (x, y) as 0xRRGGBB; -1 where there is no X screen to read
// (a Wayland desktop places windows itself).
long ScreenAt(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    long rgb = 0;
    if (image) {
        XColor color{};
        color.pixel = XGetPixel(image, 0, 0);
        XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &color);
        rgb = long(color.red >> 8) << 16 | long(color.green >> 8) << 8 | long(color.blue >> 8);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}

constexpr long kBlue = 0x0000FF;

// Keeps the context that was current (another test's window) and makes it current again.
class PixelFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousDc = wglGetCurrentDC();
        previousContext = wglGetCurrentContext();
        WNDCLASSA windowClass;
        std::memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = &PixelFormatWindowProc;
        windowClass.lpszClassName = "QuorrelPixelFormatTest";
        RegisterClassA(&windowClass); // once per process; a second time it is there already
    }

    void TearDown() override {
        Close();
        if (previousContext) wglMakeCurrent(previousDc, previousContext);
    }

    void Close() {
        if (context) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
        }
        if (window) DestroyWindow(window);
        context = nullptr;
        window = nullptr;
    }

    // A window of that style and client size with a context current on it in the format chosen
    // for depthBits; false when there is no display.
    bool Open(DWORD style, int width, int height, int depthBits) {
        window = CreateWindowExA(0, "QuorrelPixelFormatTest", "Quorrel pixel format test", style | WS_VISIBLE, kLeft,
                                 kTop, width, height, nullptr, nullptr, nullptr, nullptr);
        if (!window) return false;
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR request = Request(depthBits);
        format = ChoosePixelFormat(dc, &request);
        if (!format || !SetPixelFormat(dc, format, &request)) return false;
        context = wglCreateContext(dc);
        if (!context || !wglMakeCurrent(dc, context)) return false;
        PumpMessages();
        return true;
    }

    HDC previousDc = nullptr;
    HGLRC previousContext = nullptr;
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    int format = 0;
};

struct DepthCase {
    int asked;    // cDepthBits of the request
    int atLeast;  // depth bits the window must get at least; 0: none at all
};

const DepthCase kDepthCases[] = {{0, 0}, {16, 16}, {24, 24}, {32, 24}};

std::string CaseName(const DepthCase& depth) { return "cDepthBits " + std::to_string(depth.asked); }

void ExpectDepth(GLint got, const DepthCase& depth) {
    if (depth.atLeast == 0)
        EXPECT_EQ(got, 0);
    else
        EXPECT_GE(got, depth.atLeast);
}

TEST_F(PixelFormatTest, AWindowHasADepthBufferOnlyWhenItsFormatAsksForOne) {
    for (const DepthCase& depth : kDepthCases) {
        SCOPED_TRACE(CaseName(depth));
        ASSERT_TRUE(Open(WS_CAPTION, 160, 120, depth.asked)) << "needs an X display";
        ASSERT_EQ(DrawFramebuffer(), 0) << "a window of the picture's size draws into its own framebuffer";
        GLint got = DepthBits();
        ExpectDepth(got, depth);
        EXPECT_EQ(NearerQuadStaysInFront(), depth.atLeast > 0);

        // The format's description is what the window got.
        PIXELFORMATDESCRIPTOR described;
        EXPECT_EQ(DescribePixelFormat(dc, format, sizeof described, &described), 3);
        EXPECT_EQ(described.cDepthBits, got);
        EXPECT_GE(described.cColorBits, 15);

        // The window (made again for a depth buffer) shows its frames where the program put it,
        // at its size.
        if (ScreenAt(0, 0) >= 0) {
            glViewport(0, 0, 160, 120);
            bool shown = false;
            for (int frame = 0; frame < 20 && !shown; ++frame) {
                glClearColor(0, 0, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                SwapBuffers(dc);
                PumpMessages();
                shown = ScreenAt(kLeft, kTop) == kBlue && ScreenAt(kLeft + 159, kTop + 119) == kBlue;
                if (!shown) usleep(20000);
            }
            EXPECT_TRUE(shown) << "the window's frame is on the screen";
            EXPECT_NE(ScreenAt(kLeft + 160, kTop), kBlue) << "the window is no wider than asked";
            EXPECT_NE(ScreenAt(kLeft, kTop + 120), kBlue) << "the window is no taller than asked";
        }
        Close();
    }
}

TEST_F(PixelFormatTest, ThePictureCentredOnALargerWindowHasADepthBufferOnlyWhenAsked) {
    for (const DepthCase& depth : kDepthCases) {
        SCOPED_TRACE(CaseName(depth));
        // Full screen at a size the screen has no mode of: the picture is drawn offscreen and
        // shown centred.
        ASSERT_TRUE(Open(WS_POPUP, 320, 240, depth.asked)) << "needs an X display";
        // A compositor makes the window full screen in its own time; X11 at once.
        for (int frame = 0; frame < 100 && DrawFramebuffer() == 0; ++frame) {
            SwapBuffers(dc);
            PumpMessages();
            usleep(20000);
        }
        ASSERT_NE(DrawFramebuffer(), 0) << "the picture is drawn offscreen";
        ExpectDepth(DepthBits(), depth);
        EXPECT_EQ(NearerQuadStaysInFront(), depth.atLeast > 0);
        // Each swap binds the offscreen framebuffer again, the same.
        SwapBuffers(dc);
        ASSERT_NE(DrawFramebuffer(), 0);
        ExpectDepth(DepthBits(), depth);
        Close();
    }
}

TEST_F(PixelFormatTest, AWindowsFormatIsSetOnce) {
    ASSERT_TRUE(Open(WS_CAPTION, 160, 120, 16)) << "needs an X display";
    PIXELFORMATDESCRIPTOR none = Request(0);
    int noDepth = ChoosePixelFormat(dc, &none);
    ASSERT_NE(noDepth, 0);
    ASSERT_NE(noDepth, format);
    EXPECT_FALSE(SetPixelFormat(dc, noDepth, &none));
    EXPECT_TRUE(SetPixelFormat(dc, format, &none));
    EXPECT_GE(DepthBits(), 16) << "the window keeps the buffers of its first format";
    for (int bad : {0, -1, 4}) {
        EXPECT_FALSE(SetPixelFormat(dc, bad, &none)) << bad;
        PIXELFORMATDESCRIPTOR described;
        EXPECT_EQ(DescribePixelFormat(dc, bad, sizeof described, &described), 0) << bad;
    }
    PIXELFORMATDESCRIPTOR colourIndex = Request(0);
    colourIndex.iPixelType = 1;
    EXPECT_EQ(ChoosePixelFormat(dc, &colourIndex), 0) << "only RGBA formats";
}

// The OpenGL window, windowed and full screen (its picture centred on a larger screen), with
// the depth-buffer request off and on.
TEST_F(PixelFormatTest, TheOpenGLWindowAsksForADepthBufferOnlyWhenTold) {
    for (bool windowed : {true, false}) {
        for (int depthRequest : {0, 1}) {
            SCOPED_TRACE(std::string(windowed ? "windowed" : "full screen") + ", depth buffer " +
                         (depthRequest ? "on" : "off"));
            std::unique_ptr<KWindowGL> game(static_cast<KWindowGL*>(CreateKWindow(1, depthRequest)));
            ASSERT_TRUE(game);
            ASSERT_TRUE(game->CreateGameWindow(800, 600, -1, windowed, "Quorrel pixel format test"))
                << "needs an X display";
            bool centred = !windowed && ScreenLargerThan(800, 600);
            for (int frame = 0; frame < 100 && centred && DrawFramebuffer() == 0; ++frame) {
                game->FlipBackBuffer(false, false);
                game->ProcessEvents();
                usleep(20000);
            }
            EXPECT_EQ(DrawFramebuffer() != 0, centred);
            if (depthRequest)
                EXPECT_GE(DepthBits(), 16);
            else
                EXPECT_EQ(DepthBits(), 0);
        }
    }
}

} // namespace
