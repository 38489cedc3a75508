/*
 * Implements the Win32 cursor calls on SDL: the arrow cursor, setting the current cursor, a
 * show/hide counter, the pointer's screen position, and conversion of points between screen and
 * client coordinates. GetCursorPos asks the X server through any SDL window's X display and falls
 * back to SDL's global mouse state. ScreenToClient removes the SDL window's position and then maps
 * the point with WindowToClient. ClientToScreen adds that position and PictureOffset.
 */
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/linux/win32/PlatformWindow.h"

namespace {
// Starts at 0, so the cursor shows: one hide makes it -1 and hides it, and a later show brings it
// back to 0 and shows it again.
int g_cursorDisplayCount = 0;
}

HCURSOR LoadCursorA(HINSTANCE, const char* name) {
    // Only IDC_ARROW is served, compared as a pointer; any other name, or no video, gives null.
    if (name != IDC_ARROW || !platform::EnsureVideo()) return nullptr;
    // Made once, on the first call that gets this far; every later call returns the same cursor.
    static SDL_Cursor* arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return reinterpret_cast<HCURSOR>(arrow);
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    HCURSOR previous = current;
    current = cursor;
    // A null cursor is recorded as current and returned by the next call, but SDL keeps showing
    // the cursor it had.
    if (cursor) SDL_SetCursor(reinterpret_cast<SDL_Cursor*>(cursor));
    return previous;
}

int ShowCursor(BOOL show) {
    g_cursorDisplayCount += show ? 1 : -1;
    // Without video the count still changes but is applied only by a later call made once video
    // runs.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_cursorDisplayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorDisplayCount;
}

namespace {

// SDL's global mouse position is a cache that X input events refresh, and the X server need not
// send them (pointer warps, test input). On X the server itself is asked.
bool QueryXPointer(int* x, int* y) {
    // Any SDL window will do, since only its X display is needed: the focused one, else the first
    // id from 1 to 63 that has a window.
    SDL_Window* any = SDL_GetKeyboardFocus() ? SDL_GetKeyboardFocus() : SDL_GetMouseFocus();
    for (Uint32 id = 1; !any && id < 64; ++id) any = SDL_GetWindowFromID(id);
    if (!any) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(any, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    Window root, child;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask))
        return false;
    *x = rootX;
    *y = rootY;
    return true;
}

} // namespace

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    *point = POINT{0, 0};
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return FALSE;
    int x = 0, y = 0;
    // On Wayland, or with no window or a failed query, SDL's cached position is used instead.
    if (!QueryXPointer(&x, &y)) SDL_GetGlobalMouseState(&x, &y);
    *point = POINT{x, y};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    if (!IsWindow(hwnd) || !point) return FALSE;
    int windowX = 0, windowY = 0;
    SDL_GetWindowPosition(hwnd->sdl, &windowX, &windowY);
    // Window at (100, 50), screen point (130, 70): (30, 20) in window coordinates, which
    // WindowToClient then maps into the client area.
    SDL_Point client = platform::WindowToClient(hwnd, point->x - windowX, point->y - windowY);
    *point = POINT{client.x, client.y};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    if (!IsWindow(hwnd) || !point) return FALSE;
    int windowX = 0, windowY = 0;
    SDL_GetWindowPosition(hwnd->sdl, &windowX, &windowY);
    SDL_Point offset = platform::PictureOffset(hwnd);
    *point = POINT{point->x + windowX + offset.x, point->y + windowY + offset.y};
    return TRUE;
}
