#include "engine/window/FramePacing.h"

#include "engine/core/Clock.h"
#include "platform/shared/Windows.h"

void WaitOutFrameInterval(int32_t frameInterval, uint32_t frameStart, uint32_t* lastFlip) {
    if (frameInterval > 0 && uint32_t(frameStart - *lastFlip) <= uint32_t(frameInterval)) {
        while (uint32_t(GetMilliseconds() - *lastFlip) < uint32_t(frameInterval)) {
        }
    }
    *lastFlip = GetMilliseconds();
}

void WaitForForeground(HWND window, const bool& quit, bool* hadForeground) {
    if (GetForegroundWindow() == window) *hadForeground = true;
    if (!*hadForeground) return;
    MSG message;
    while (IsWindow(window) && !quit && GetForegroundWindow() != window) {
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            // Left for the program's own loop, which ends on it.
            PostQuitMessage(int(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
