#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

#include "platform/shared/ShownFrame.h"
#include "platform/shared/Wgl.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace platform {
HWND CurrentGLWindow();
}

namespace {

bool g_xRequestFailed = false;

int NoteXError(Display*, XErrorEvent*) {
    g_xRequestFailed = true;
    return 0;
}

int ChannelOf(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long maximum = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / maximum);
}

// The picture's pixels as the X server shows them; false where X cannot say.
bool ReadFromWindowSystem(HWND window, int width, int height, unsigned char* rgba) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    SDL_Point offset = platform::PictureOffset(window);
    int top = offset.y + window->clientHeight - height;

    // A window not wholly on the screen cannot be read: X reports an error, which must not end
    // the program.
    XSync(display, False);
    g_xRequestFailed = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteXError);
    XImage* image = XGetImage(display, info.info.x11.window, offset.x, top, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!image || g_xRequestFailed) {
        if (image) XDestroyImage(image);
        return false;
    }
    for (int row = 0; row < height; ++row) {
        unsigned char* out = rgba + size_t(height - 1 - row) * size_t(width) * 4;
        for (int column = 0; column < width; ++column, out += 4) {
            unsigned long pixel = XGetPixel(image, column, row);
            out[0] = (unsigned char)ChannelOf(pixel, image->red_mask);
            out[1] = (unsigned char)ChannelOf(pixel, image->green_mask);
            out[2] = (unsigned char)ChannelOf(pixel, image->blue_mask);
            out[3] = 255;
        }
    }
    XDestroyImage(image);
    return true;
}

} // namespace

namespace platform {

// Drivers need not keep a readable front buffer (Mesa under Xvfb gives black), so the window
// system's copy is read; the front buffer only when the window system has none to give.
bool ReadShownFrame(int width, int height, unsigned char* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return false;
    HWND window = CurrentGLWindow();
    if (!window) return false;
    if (width <= window->clientWidth && height <= window->clientHeight &&
        ReadFromWindowSystem(window, width, height, rgba))
        return true;
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glReadBuffer(GL_BACK);
    return true;
}

} // namespace platform
