#include <SDL.h>

#include <cstdio>

#include "platform/shared/MessageBoxes.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace {
MessageBoxShower g_shower = MessageBoxA;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    if (!platform::EnsureVideo()) return IDOK;
    Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* parent = IsWindow(owner) ? owner->sdl : nullptr;
    SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text ? text : "", parent);
    return IDOK;
}

namespace platform {

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    std::fflush(stderr);
    return g_shower(owner, text, caption, type);
}

} // namespace platform

MessageBoxShower SetMessageBoxShower(MessageBoxShower shower) {
    MessageBoxShower previous = g_shower;
    g_shower = shower ? shower : MessageBoxA;
    return previous;
}
