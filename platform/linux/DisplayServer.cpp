/*
 * Reports SDL's active video driver name, empty when video is not initialised, and marks x11 as
 * XWayland when a Wayland display is set.
 */
#include "platform/shared/DisplayServer.h"

#include <SDL.h>

#include <cstdlib>

std::string DisplayServerName() {
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver) return "";
    std::string name = driver;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (name == "x11" && wayland && *wayland) name += " (XWayland)";
    return name;
}
