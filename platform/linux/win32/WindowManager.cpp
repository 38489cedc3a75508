// What this layer tells and asks a window manager, when one runs, through the X conventions the
// managers share (ICCCM size hints, EWMH's supporting-window check). On Wayland the compositor
// is the manager, and SDL speaks xdg-shell to it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/linux/win32/PlatformWindow.h"

namespace {

bool X11Window(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

bool g_badWindow = false;
int NoteError(Display*, XErrorEvent*) {
    g_badWindow = true;
    return 0;
}

// The window named by the _NET_SUPPORTING_WM_CHECK property of window, or None. A manager that
// died leaves the root's property naming a window that is gone: the X error is caught here.
Window SupportingWindow(Display* display, Window window, Atom check) {
    XSync(display, False);
    g_badWindow = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(NoteError);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_WINDOW && format == 32 && count == 1) found = Window(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return g_badWindow ? None : found;
}

} // namespace

namespace platform {

bool WindowManagerRunning(SDL_Window* window) {
    if (OnWayland()) return true;
    Display* display = nullptr;
    Window xwindow = None;
    if (!X11Window(window, &display, &xwindow)) return false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Window supporting = SupportingWindow(display, DefaultRootWindow(display), check);
    return supporting != None && SupportingWindow(display, supporting, check) == supporting;
}

void PlaceClientAreaExactly(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = None;
    if (!X11Window(window, &display, &xwindow)) return;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    XGetWMNormalHints(display, xwindow, hints, &supplied);
    // Static gravity: the position given is the client area's, and the manager puts its frame
    // around it instead of moving the client area down and right by the frame's size.
    hints->flags |= PWinGravity;
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(display, xwindow, hints);
    XFree(hints);
    XFlush(display);
}

} // namespace platform
