#include "engine/window/KEvent.h"

#include <cstring>

#include "platform/shared/Windows.h"

int g_keyTable[KKeyCount] = {
    0x25, 0x26, 0x28, 0x27, 0x20, 0xA0, 0xA1, 0x0D, 0xA3, 0xA2,                         // arrows .. left Control
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,             // F1 .. F12
    0x08, 0x09, 0x1B,                                                                   // Backspace, Tab, Escape
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,       // A .. M
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,       // N .. Z
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,                         // 0 .. 9
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,                         // keypad 0 .. 9
    0x6A, 0x6B, 0x6D, 0x6E, 0x6F, 0x0C, 0x12, 0x5B, 0x5C, 0x90, 0x91,                   // keypad ops .. Scroll Lock
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE,                   // punctuation
    9999,                                                                               // matches no key
};

namespace {
HWND g_keyboardWindow = nullptr;
}

void InitKeyboard(HWND window) {
    g_keyboardWindow = window;
    BYTE released[256] = {};
    SetKeyboardState(released);

    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExA(&version) && version.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        // Older systems report Shift and Control only by their generic codes.
        g_keyTable[KKeyLeftShift] = VK_SHIFT;
        g_keyTable[KKeyRightShift] = VK_SHIFT;
        g_keyTable[KKeyRightControl] = VK_CONTROL;
        g_keyTable[KKeyLeftControl] = VK_CONTROL;
    }
}

KKey TranslateKey(int platformKey) {
    for (int code = 0; code < KKeyCount; ++code) {
        if (g_keyTable[code] == platformKey) return KKey(code);
    }
    return KKeyUnknown;
}

namespace {
POINT MouseInClient() {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(g_keyboardWindow, &point);
    return point;
}
} // namespace

int16_t GetMouseX() { return int16_t(MouseInClient().x); }

int16_t GetMouseY() { return int16_t(MouseInClient().y); }

void FillEvent(KEvent* event, UINT message, WPARAM wParam, LPARAM lParam) {
    std::memset(event, 0, sizeof(*event));
    event->type = KEventNone;
    event->message = message;
    event->mouseX = GetMouseX();
    event->mouseY = GetMouseY();
    event->lParam = int32_t(lParam);
    event->key = KKeyUnknown;

    switch (message) {
    case WM_KEYDOWN:
        event->type = KEventKeyDown;
        event->virtualKey = int32_t(wParam);
        event->key = TranslateKey(int(wParam));
        event->character = uint8_t((DWORD(lParam) >> 16) & 0xFF);
        break;
    case WM_KEYUP:
        event->type = KEventKeyUp;
        event->virtualKey = int32_t(wParam);
        event->key = TranslateKey(int(wParam));
        event->character = uint8_t(wParam & 0xFF);
        break;
    case WM_CHAR:
        event->type = KEventChar;
        event->character = uint8_t(wParam & 0xFF);
        break;
    case WM_MOUSEMOVE: event->type = KEventMouseMove; break;
    case WM_LBUTTONDOWN: event->type = KEventMouseDown, event->button = 1; break;
    case WM_RBUTTONDOWN: event->type = KEventMouseDown, event->button = 2; break;
    case WM_MBUTTONDOWN: event->type = KEventMouseDown, event->button = 3; break;
    case WM_LBUTTONUP: event->type = KEventMouseUp, event->button = 1; break;
    case WM_RBUTTONUP: event->type = KEventMouseUp, event->button = 2; break;
    case WM_MBUTTONUP: event->type = KEventMouseUp, event->button = 3; break;
    case WM_MOUSEWHEEL:
        event->type = KEventMouseWheel;
        event->wheelDelta = int16_t(HIWORD(wParam));
        break;
    default: break;
    }
}
