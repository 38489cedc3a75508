#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/linux/win32/Display.h"
#include "platform/linux/win32/Messages.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace {

std::map<std::string, WNDCLASSA>& Classes() {
    static std::map<std::string, WNDCLASSA> classes;
    return classes;
}

// Handles stay valid as keys after their window is gone, so IsWindow never touches freed memory.
std::set<HWND>& LiveWindows() {
    static std::set<HWND> windows;
    return windows;
}

bool IsFullScreenStyle(DWORD style) { return (style & WS_POPUP) != 0; }

// The largest window side a full-screen window may take: no limit that any screen reaches.
constexpr int kAnySize = 1 << 14;

// Limits the window's size to between least and most (each side), as SDL tells the window
// manager and applies to its own resizing. SDL refuses a minimum above the maximum in force and
// the other way round, so the maximum goes first, then the minimum, then the maximum again:
// one of the first two calls may be refused, never the last two.
void LimitWindowSize(SDL_Window* sdl, SDL_Point least, SDL_Point most) {
    SDL_SetWindowMaximumSize(sdl, most.x, most.y);
    SDL_SetWindowMinimumSize(sdl, least.x, least.y);
    SDL_SetWindowMaximumSize(sdl, most.x, most.y);
}

// A hidden SDL window that can carry an OpenGL context with that depth buffer (none for 0); the
// software device draws into its surface instead.
SDL_Window* MakeSdlWindow(const char* title, int x, int y, int width, int height, int depthBits) {
    platform::SetWindowGLAttributes(depthBits);
    return SDL_CreateWindow(title, x, y, std::max(1, width), std::max(1, height),
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

} // namespace

namespace platform {

bool RemakeWindow(HWND hwnd, int depthBits) {
    SDL_Window* made = MakeSdlWindow(hwnd->title.c_str(), hwnd->x, hwnd->y, hwnd->clientWidth,
                                     hwnd->clientHeight, depthBits);
    if (!made) return false;
    SDL_Window* old = hwnd->sdl;
    bool hadFocus = SDL_GetKeyboardFocus() == old;
    hwnd->sdl = made;
    hwnd->depthBits = depthBits;
    hwnd->gotColorBits = hwnd->gotDepthBits = -1;
    PlaceClientAreaExactly(made);
    // The old window goes first: it may hold the display's mode and the full screen, which the
    // new one then takes.
    SDL_DestroyWindow(old);
    if (hwnd->visible) {
        ApplyWindowState(hwnd);
        if (hadFocus && !hwnd->minimized) SDL_RaiseWindow(made);
    }
    return true;
}

HWND FindWindowBySdlId(Uint32 id) {
    for (HWND hwnd : LiveWindows()) {
        if (hwnd->sdl && SDL_GetWindowID(hwnd->sdl) == id) return hwnd;
    }
    return nullptr;
}

void ApplyWindowState(HWND hwnd) {
    SDL_Window* sdl = hwnd->sdl;
    if (!hwnd->visible) {
        SDL_HideWindow(sdl);
        return;
    }
    if (hwnd->minimized) {
        // Straight into the minimised state: showing or raising it first would have a window
        // manager activate it, and the activation restore it again.
        SDL_MinimizeWindow(sdl);
        return;
    }
    if (IsFullScreenStyle(hwnd->style)) {
        LimitWindowSize(sdl, {1, 1}, {kAnySize, kAnySize});
        // SDL on Wayland reads a configure the compositor sent before it saw the request for
        // full screen as leaving it, and then limits a window of a fixed size to that size,
        // which sway keeps for the full screen that follows. A resizable window is limited to
        // the sizes above instead.
        if (OnWayland()) SDL_SetWindowResizable(sdl, SDL_TRUE);
        DEVMODEA mode{};
        mode.dmSize = sizeof(mode);
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
        SDL_DisplayMode desktop{};
        SDL_GetDesktopDisplayMode(0, &desktop);
        // Wayland has no display modes to switch: there the compositor's full screen shows the
        // picture centred, as on a desktop without the mode.
        bool switched = (int(mode.dmPelsWidth) != desktop.w || int(mode.dmPelsHeight) != desktop.h) && !OnWayland();
        if (switched) {
            // A real mode of the window's size: SDL switches the display for it.
            SDL_DisplayMode wanted{};
            wanted.w = int(mode.dmPelsWidth);
            wanted.h = int(mode.dmPelsHeight);
            SDL_DisplayMode closest{};
            if (SDL_GetClosestDisplayMode(0, &wanted, &closest)) SDL_SetWindowDisplayMode(sdl, &closest);
            SDL_ShowWindow(sdl);
            SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN);
        } else if (WindowManagerRunning(sdl)) {
            // The manager's own full screen (EWMH, or xdg-shell's on Wayland): over any panel,
            // and kept when the focus leaves and comes back. The manager stacks it; raising
            // here would activate it.
            SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
            SDL_ShowWindow(sdl);
        } else {
            // The desktop's own mode: a borderless window over the whole screen, which needs
            // no window manager (SDL's desktop full screen does).
            SDL_Rect screen{};
            SDL_GetDisplayBounds(0, &screen);
            SDL_SetWindowFullscreen(sdl, 0);
            SDL_SetWindowBordered(sdl, SDL_FALSE);
            SDL_SetWindowSize(sdl, screen.w, screen.h);
            SDL_SetWindowPosition(sdl, screen.x, screen.y);
            SDL_ShowWindow(sdl);
            SDL_RaiseWindow(sdl);
        }
    } else {
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowResizable(sdl, SDL_FALSE);
        SDL_SetWindowBordered(sdl, (hwnd->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
        // A size of its own that the manager keeps: a tiling one floats such a window instead
        // of stretching it. SDL also holds its own resizing to it, so it is set first; a Wayland
        // compositor hears of it only once the window is shown (before its first frame maps it).
        const SDL_Point size{std::max(1, hwnd->clientWidth), std::max(1, hwnd->clientHeight)};
        LimitWindowSize(sdl, size, size);
        SDL_SetWindowSize(sdl, size.x, size.y);
        SDL_SetWindowPosition(sdl, hwnd->x, hwnd->y);
        SDL_ShowWindow(sdl);
        if (OnWayland()) LimitWindowSize(sdl, size, size);
    }
}

void ApplyAllWindowStates() {
    for (HWND hwnd : LiveWindows()) ApplyWindowState(hwnd);
}

std::vector<HWND> AllWindows() { return std::vector<HWND>(LiveWindows().begin(), LiveWindows().end()); }

SDL_Point PictureOffset(HWND hwnd) {
    int width = 0, height = 0;
    SDL_GetWindowSize(hwnd->sdl, &width, &height);
    // Full screen, or a window the manager made larger (its own full screen, a tile).
    return {std::max(0, (width - hwnd->clientWidth) / 2), std::max(0, (height - hwnd->clientHeight) / 2)};
}

SDL_Point WindowToClient(HWND hwnd, int x, int y) {
    SDL_Point offset = PictureOffset(hwnd);
    return {x - offset.x, y - offset.y};
}

} // namespace platform

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    auto inserted = Classes().emplace(windowClass->lpszClassName, *windowClass);
    if (!inserted.second) return 0;
    return ATOM(Classes().size());
}

HWND CreateWindowExA(DWORD, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    if (!className) return nullptr;
    auto found = Classes().find(className);
    if (found == Classes().end() || !platform::EnsureVideo()) return nullptr;

    // Made without a depth buffer: a pixel format that asks for one makes the window again.
    SDL_Window* sdl = MakeSdlWindow(title ? title : "", x, y, width, height, 0);
    if (!sdl) return nullptr;

    HWND hwnd = new PlatformWindow;
    hwnd->sdl = sdl;
    hwnd->procedure = found->second.lpfnWndProc;
    hwnd->className = className;
    hwnd->title = title ? title : "";
    hwnd->style = style & ~WS_VISIBLE;
    hwnd->x = x;
    hwnd->y = y;
    hwnd->clientWidth = width;
    hwnd->clientHeight = height;
    LiveWindows().insert(hwnd);
    platform::PlaceClientAreaExactly(sdl);

    SendMessageA(hwnd, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE) {
        hwnd->style |= WS_VISIBLE;
        hwnd->visible = true;
        platform::ApplyWindowState(hwnd);
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    LiveWindows().erase(hwnd);
    SDL_DestroyWindow(hwnd->sdl);
    delete hwnd;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return hwnd && LiveWindows().count(hwnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int command) {
    if (!IsWindow(hwnd)) return FALSE;
    BOOL wasVisible = hwnd->visible;
    switch (command) {
    case SW_HIDE:
        hwnd->visible = false;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        hwnd->visible = true;
        hwnd->minimized = true;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        hwnd->visible = true;
        hwnd->minimized = false;
        SDL_RestoreWindow(hwnd->sdl);
        break;
    default:
        hwnd->visible = true;
        break;
    }
    hwnd->style = hwnd->visible ? (hwnd->style | WS_VISIBLE) : (hwnd->style & ~WS_VISIBLE);
    platform::ApplyWindowState(hwnd);
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    if (!IsWindow(hwnd)) return FALSE;
    hwnd->x = x;
    hwnd->y = y;
    hwnd->clientWidth = width;
    hwnd->clientHeight = height;
    platform::ApplyWindowState(hwnd);
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
    if (!IsWindow(hwnd)) return FALSE;
    hwnd->title = text ? text : "";
    SDL_SetWindowTitle(hwnd->sdl, hwnd->title.c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, char* text, int size) {
    if (!IsWindow(hwnd) || !text || size <= 0) return 0;
    int length = int(std::min<size_t>(hwnd->title.size(), size_t(size - 1)));
    std::memcpy(text, hwnd->title.data(), size_t(length));
    text[length] = '\0';
    return length;
}

LONG GetWindowLongA(HWND hwnd, int index) { return LONG(GetWindowLongPtrA(hwnd, index)); }

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index == GWL_STYLE) return LONG(SetWindowLongPtrA(hwnd, index, LONG_PTR(DWORD(value))));
    return LONG(SetWindowLongPtrA(hwnd, index, value));
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    if (!IsWindow(hwnd)) return 0;
    if (index == GWLP_USERDATA) return hwnd->userData;
    if (index == GWL_STYLE) return LONG_PTR(hwnd->style);
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    if (!IsWindow(hwnd)) return 0;
    LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
    if (index == GWLP_USERDATA) {
        hwnd->userData = value;
    } else if (index == GWL_STYLE) {
        hwnd->style = DWORD(value);
        hwnd->visible = (hwnd->style & WS_VISIBLE) != 0;
        platform::ApplyWindowState(hwnd);
    }
    return previous;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // Closing a window by default destroys it, as users expect of a window without handling.
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    if (message == WM_PAINT && IsWindow(hwnd)) {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
    }
    return 0;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!IsWindow(hwnd) || !rect) return FALSE;
    *rect = RECT{0, 0, hwnd->clientWidth, hwnd->clientHeight};
    return TRUE;
}

int GetSystemMetrics(int index) {
    DEVMODEA mode{};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    if (index == SM_CXSCREEN) return int(mode.dmPelsWidth);
    if (index == SM_CYSCREEN) return int(mode.dmPelsHeight);
    return 0;
}

HWND GetForegroundWindow() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus ? platform::FindWindowBySdlId(SDL_GetWindowID(focus)) : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SDL_RaiseWindow(hwnd->sdl);
    return TRUE;
}

HWND GetFocus() { return GetForegroundWindow(); }

HWND SetFocus(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    HWND previous = GetFocus();
    SDL_SetWindowInputFocus(hwnd->sdl);
    return previous;
}

HDC GetDC(HWND hwnd) { return IsWindow(hwnd) ? &hwnd->dc : nullptr; }

int ReleaseDC(HWND hwnd, HDC dc) { return IsWindow(hwnd) && dc == &hwnd->dc ? 1 : 0; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!IsWindow(hwnd) || !paint) return nullptr;
    *paint = PAINTSTRUCT{&hwnd->dc, FALSE, RECT{0, 0, hwnd->clientWidth, hwnd->clientHeight}};
    // The software device's window surface is the window's picture as last presented, its black
    // border included: the exposed parts get it back. (An OpenGL window paints by flipping.)
    if (hwnd->presentsSurface && SDL_GetWindowSurface(hwnd->sdl)) SDL_UpdateWindowSurface(hwnd->sdl);
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

HGDIOBJ GetStockObject(int object) {
    static int blackBrush, nullBrush;
    if (object == BLACK_BRUSH) return &blackBrush;
    if (object == NULL_BRUSH) return &nullBrush;
    return nullptr;
}

// The program carries no icon resources.
HICON LoadIconA(HINSTANCE, const char*) { return nullptr; }
