#pragma once
// The stand-in's own record behind a window handle, shared by the Win32, WGL and DirectX stand-ins.
// Only platform/ sees this header.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/linux/win32/Window.h"

struct PlatformDeviceContext {
    PlatformWindow* window;
};

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    WNDPROC procedure = nullptr;
    std::string className;
    std::string title;
    DWORD style = 0;
    LONG_PTR userData = 0;
    // Position and client size as the program set them; a full-screen window covers more.
    int x = 0;
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    // Minimised as the window system last had it: set by a minimise, cleared whenever the
    // window is shown or restored again, by the program or by the window manager.
    bool minimized = false;
    // The software device presents into SDL's window surface, which then holds the black border
    // and the last frame presented: exposed parts are painted again from it.
    bool presentsSurface = false;
    // The pixel format the program set (0: none yet), and the depth buffer the SDL window's
    // OpenGL side was made with (0: none). A window's buffers are fixed when its SDL window is
    // made (X11 picks its visual then), so a format with other buffers makes it again.
    int pixelFormat = 0;
    int depthBits = 0;
    // The buffers the driver gave, read the first time a context was current on the window;
    // -1 until then.
    int gotColorBits = -1;
    int gotDepthBits = -1;
    PlatformDeviceContext dc{this};
};

namespace platform {

// Starts SDL's video subsystem once; false when there is no display to talk to.
bool EnsureVideo();

// Whether SDL's video driver in use is Wayland's: the compositor places and sizes the windows
// and there is no display mode to switch.
bool OnWayland();

// The live windows, for messages that go to all of them.
std::vector<HWND> AllWindows();

// The live window behind an SDL window id, or null.
HWND FindWindowBySdlId(Uint32 id);

// Shows the window as its style and the display mode in force ask. It never raises or
// activates a minimised window: a window manager would restore it for that.
void ApplyWindowState(HWND hwnd);
// The same for every window, after the display mode changed.
void ApplyAllWindowStates();

// Where the program's client area starts inside the SDL window: non-zero when the window is
// larger than the picture (full screen on a larger screen, or made so by the window manager),
// which is then shown centred.
SDL_Point PictureOffset(HWND hwnd);

// Client-area coordinates of a point given in the SDL window's own coordinates.
SDL_Point WindowToClient(HWND hwnd, int x, int y);

// Whether a window manager runs on the window's display: on X11 EWMH's supporting-window check;
// a Wayland compositor always is one.
bool WindowManagerRunning(SDL_Window* window);

// Sets SDL's OpenGL attributes for the SDL windows and contexts made next: double-buffered RGB
// at the screen's full colour, and a depth buffer of at least depthBits, none for 0.
void SetWindowGLAttributes(int depthBits);

// The red, green and blue bits of the screen's pixels (24 on most screens, 16 on a 16-bit one).
int ScreenColorBits();

// Makes the window's SDL window again with an OpenGL side of that depth buffer, keeping what the
// program set (title, place, size, style, visibility). False, the window left as it was, when
// SDL cannot make it.
bool RemakeWindow(HWND hwnd, int depthBits);

// Asks a window manager to place the window's client area, not its frame, where the program
// puts it.
void PlaceClientAreaExactly(SDL_Window* window);

} // namespace platform
