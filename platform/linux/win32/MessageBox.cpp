/*
 * Shows a message box through SDL's simple box, with the error icon for MB_ICONERROR and the owner
 * as parent when live.
 */
#include <SDL.h>

#include "platform/linux/win32/MessageBox.h"
#include "platform/linux/win32/PlatformWindow.h"

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    // With no video nothing is shown, yet IDOK still returns.
    if (!platform::EnsureVideo()) return IDOK;
    Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* parent = IsWindow(owner) ? owner->sdl : nullptr;
    SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", parent);
    return IDOK;
}
