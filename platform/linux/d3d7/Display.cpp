// The desktop, full screen and the focus as SDL and the Win32 stand-in see them.
#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/d3d7/PresentTarget.h"
#include "platform/linux/win32/Display.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace d3d7 {

namespace {

struct FocusWatch {
    HWND window;
    void (*focusChanged)(void* context, bool focused);
    void* context;
};
std::vector<FocusWatch*> g_watches;

int OnEvent(void* data, SDL_Event* event) {
    auto* watch = static_cast<FocusWatch*>(data);
    if (event->type != SDL_WINDOWEVENT || !IsWindow(watch->window)) return 0;
    if (event->window.windowID != SDL_GetWindowID(watch->window->sdl)) return 0;
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) watch->focusChanged(watch->context, false);
    else if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) watch->focusChanged(watch->context, true);
    return 0;
}

} // namespace

// Only a program that already talks to the display asks it.
bool DesktopSize(int* width, int* height) {
    SDL_DisplayMode desktop{};
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    *width = desktop.w;
    *height = desktop.h;
    return true;
}

int DesktopBits() {
    DEVMODEA desktop{};
    desktop.dmSize = sizeof(desktop);
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) return 0;
    return int(desktop.dmBitsPerPel);
}

// The Win32 stand-in knows the mode in force and centres the picture itself.
void ShowFullScreen(HWND window, int, int) { platform::ApplyWindowState(window); }

void EndFullScreen(HWND) {}

// SDL minimises a full-screen window that loses the focus and gives the desktop its mode back
// meanwhile; it restores both when the window is shown again.
void StepAside(HWND, bool) {}
void ComeBack(HWND) {}

void StartFocusWatch(HWND window, void (*focusChanged)(void* context, bool focused), void* context) {
    auto* watch = new FocusWatch{window, focusChanged, context};
    g_watches.push_back(watch);
    SDL_AddEventWatch(OnEvent, watch);
}

void StopFocusWatch(void* context) {
    for (auto it = g_watches.begin(); it != g_watches.end();) {
        if ((*it)->context != context) {
            ++it;
            continue;
        }
        SDL_DelEventWatch(OnEvent, *it);
        delete *it;
        it = g_watches.erase(it);
    }
}

} // namespace d3d7
