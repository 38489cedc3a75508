#include <SDL.h>

#include <cstring>

#include "platform/linux/win32/EndSignals.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace platform {

bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // The engine decides itself what a full-screen window does when it loses the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Ctrl+C and a termination request close the windows as the user would (EndSignals.h),
    // not through SDL's own quit event, which the program does not take.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL chooses the video driver: X11 when an X server is there, else Wayland.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // On X11 the software device presents through the window surface as a shared-memory
    // image (MIT-SHM), which the server takes without a copy of its own. Wayland has no such
    // surface of SDL's: there SDL backs the window surface with a texture of its renderer.
    if (!OnWayland()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    CatchEndSignals();
    return true;
}

bool OnWayland() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver && std::strcmp(driver, "wayland") == 0;
}

} // namespace platform
