#include <SDL.h>

#include <cstring>

#include "platform/linux/win32/Keyboard.h"

namespace {
BYTE g_keyboardState[256];
}

// The state only matters to the program itself: SDL keeps the keys' real state on its own.
BOOL SetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    std::memcpy(g_keyboardState, state, sizeof(g_keyboardState));
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetModState(KMOD_NONE);
    return TRUE;
}

BOOL GetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    std::memcpy(state, g_keyboardState, sizeof(g_keyboardState));
    return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}
