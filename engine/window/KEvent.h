#pragma once
// Input events: the record that window messages become for the application's event callback,
// the engine's key codes and the helpers behind them.
#include <cstdint>

#include "platform/shared/Types.h"

enum KEventType {
    KEventNone = 0,
    KEventMouseMove = 1,
    KEventMouseUp = 2,
    KEventMouseDown = 3,
    KEventChar = 5,
    KEventKeyDown = 6,
    KEventKeyUp = 7,
    KEventMouseWheel = 11,
};

enum KKey {
    KKeyLeft = 0,
    KKeyUp,
    KKeyDown,
    KKeyRight,
    KKeySpace,
    KKeyLeftShift,
    KKeyRightShift,
    KKeyReturn,
    KKeyRightControl,
    KKeyLeftControl,
    KKeyF1,
    KKeyF2,
    KKeyF3,
    KKeyF4,
    KKeyF5,
    KKeyF6,
    KKeyF7,
    KKeyF8,
    KKeyF9,
    KKeyF10,
    KKeyF11,
    KKeyF12,
    KKeyBackspace,
    KKeyTab,
    KKeyEscape,
    KKeyA,
    KKeyB,
    KKeyC,
    KKeyD,
    KKeyE,
    KKeyF,
    KKeyG,
    KKeyH,
    KKeyI,
    KKeyJ,
    KKeyK,
    KKeyL,
    KKeyM,
    KKeyN,
    KKeyO,
    KKeyP,
    KKeyQ,
    KKeyR,
    KKeyS,
    KKeyT,
    KKeyU,
    KKeyV,
    KKeyW,
    KKeyX,
    KKeyY,
    KKeyZ,
    KKey0,
    KKey1,
    KKey2,
    KKey3,
    KKey4,
    KKey5,
    KKey6,
    KKey7,
    KKey8,
    KKey9,
    KKeyNumpad0,
    KKeyNumpad1,
    KKeyNumpad2,
    KKeyNumpad3,
    KKeyNumpad4,
    KKeyNumpad5,
    KKeyNumpad6,
    KKeyNumpad7,
    KKeyNumpad8,
    KKeyNumpad9,
    KKeyMultiply,
    KKeyAdd,
    KKeySubtract,
    KKeyDecimal,
    KKeyDivide,
    KKeyClear,
    KKeyAlt,
    KKeyLeftWindows,
    KKeyRightWindows,
    KKeyNumLock,
    KKeyScrollLock,
    KKeySemicolon,
    KKeyEquals,
    KKeyComma,
    KKeyMinus,
    KKeyPeriod,
    KKeySlash,
    KKeyBackquote,
    KKeyLeftBracket,
    KKeyBackslash,
    KKeyRightBracket,
    KKeyQuote,
    KKeyUnknown,
};

const int KKeyCount = KKeyUnknown + 1;

// What the event callback (KWindow.h) receives for each window message.
struct KEvent {
    int32_t type;   // a KEventType; KEventNone for messages that are no input event
    int32_t mouseX; // the mouse in the window's client area, at every message
    int32_t mouseY;
    int32_t button;     // mouse buttons: 1 left, 2 right, 3 middle
    int16_t wheelDelta; // 120 a notch, positive away from the user
    uint8_t character;  // KEventChar: the character typed, one byte
    int32_t virtualKey; // key events: the platform's key code
    uint32_t message;   // the platform's message number
    int32_t key;        // key events: a KKey (KKeyUnknown for keys without one)
    int32_t lParam;
};

// The platform key code of each engine key, by row; process-wide, and adapted by InitKeyboard.
extern int g_keyTable[KKeyCount];

// Registers the window whose client coordinates the mouse functions use, releases every key,
// and adapts the key table to the operating system. CreateGameWindow calls it.
void InitKeyboard(HWND window);
// The engine key of a platform key code, KKeyUnknown when there is none.
KKey TranslateKey(int platformKey);
// The mouse in the window's client area.
int16_t GetMouseX();
int16_t GetMouseY();

// Fills the record for one message as the event callback sees it.
void FillEvent(KEvent* event, UINT message, WPARAM wParam, LPARAM lParam);
