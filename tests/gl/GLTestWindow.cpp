#include "tests/gl/GLTestWindow.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "engine/graphic/KGraphicGL.h"
#include "engine/window/KWindow.h"
#include "platform/shared/Wgl.h"
#include "platform/shared/MessageBoxes.h"
#include "platform/linux/win32/Messages.h"
#include "platform/linux/win32/Window.h"

namespace {

std::vector<std::string> g_boxes;
std::vector<uint8_t> g_frame(size_t(GLTestWindow::width) * GLTestWindow::height * 4);
int g_state = 0; // 0 not tried, 1 open, -1 failed

int RecordBox(HWND, const char* text, const char* caption, UINT) {
    g_boxes.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
    return IDOK;
}

LRESULT TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool OpenWindow() {
    // Boxes must never block a test run.
    SetMessageBoxShower(&RecordBox);

    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = &TestWindowProc;
    windowClass.lpszClassName = "QuorrelGLTest";
    if (!RegisterClassA(&windowClass)) return false;
    HWND window = CreateWindowExA(0, "QuorrelGLTest", "Quorrel GL test", WS_VISIBLE | WS_CAPTION, 0, 0,
                                  GLTestWindow::width, GLTestWindow::height, nullptr, nullptr, nullptr, nullptr);
    if (!window) return false;
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR format;
    std::memset(&format, 0, sizeof format);
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    int index = ChoosePixelFormat(dc, &format);
    if (!index || !SetPixelFormat(dc, index, &format)) return false;
    HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) return false;
    PumpMessages();

    KGraphicGL::SetScreenSize(GLTestWindow::width, GLTestWindow::height, -1);
    g_useOpenGL = 1;
    return true;
}

} // namespace

bool GLTestWindow::Open() {
    if (g_state == 0) g_state = OpenWindow() ? 1 : -1;
    return g_state == 1;
}

void GLTestWindow::StartFrame(float r, float g, float b) {
    KGraphicGL::SetScreenSize(width, height, -1);
    g_useOpenGL = 1;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    g_boxes.clear();
}

void GLTestWindow::ReadFrame() {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, g_frame.data());
}

Rgba GLTestWindow::At(int x, int y) {
    const uint8_t* p = g_frame.data() + (size_t(height - 1 - y) * width + size_t(x)) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

std::vector<std::string> GLTestWindow::TakeBoxes() {
    std::vector<std::string> boxes;
    boxes.swap(g_boxes);
    return boxes;
}

uint32_t PackRgba(int r, int g, int b, int a) {
    uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

std::vector<uint32_t> CoordinatePixels(int side) {
    std::vector<uint32_t> pixels(size_t(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) pixels[size_t(y) * side + x] = PackRgba(x * 4, y * 4, 200, 255);
    return pixels;
}

static ::testing::AssertionResult Near(const Rgba& actual, const Rgba& expected, int tolerance, bool withAlpha) {
    bool ok = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
              std::abs(actual.b - expected.b) <= tolerance &&
              (!withAlpha || std::abs(actual.a - expected.a) <= tolerance);
    auto text = [](const Rgba& c) {
        return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
               std::to_string(c.a) + ")";
    };
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << text(actual) << ", expected " << text(expected);
}

::testing::AssertionResult ColorNear(const Rgba& actual, const Rgba& expected, int tolerance) {
    return Near(actual, expected, tolerance, true);
}

::testing::AssertionResult RgbNear(const Rgba& actual, const Rgba& expected, int tolerance) {
    return Near(actual, expected, tolerance, false);
}
