#include <SDL.h>

#include <deque>
#include <vector>

#include "platform/linux/win32/EndSignals.h"
#include "platform/linux/win32/KeyCodes.h"
#include "platform/linux/win32/Messages.h"
#include "platform/linux/win32/PlatformWindow.h"

namespace {

std::deque<MSG> g_queue;

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    POINT cursor{};
    GetCursorPos(&cursor);
    g_queue.push_back(MSG{hwnd, message, wParam, lParam, SDL_GetTicks(), cursor});
}

// Input is folded as the system that this stands in for does it, so that a program taking one
// message a frame keeps up however fast input arrives: a pointer motion replaces the window's
// motion right before it (nothing else between them, so a drag's motions with the button held
// stay apart from those after its release), a wheel turn adds its notches to the window's turn
// right before it, and a key's auto-repeats add to the repeat count of its waiting key-down.

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// The waiting key-down (message) of this key, when it is the newest key message of the key.
std::deque<MSG>::iterator WaitingKeyDown(HWND hwnd, UINT message, WPARAM virtualKey) {
    for (auto it = g_queue.end(); it != g_queue.begin();) {
        --it;
        if (it->hwnd != hwnd || !IsKeyMessage(it->message) || it->wParam != virtualKey) continue;
        return it->message == message ? it : g_queue.end();
    }
    return g_queue.end();
}

// One more in the repeat count (bits 0-15), which stops at its largest value.
void AddRepeat(MSG& msg) {
    DWORD bits = DWORD(msg.lParam);
    if ((bits & 0xFFFF) != 0xFFFF) msg.lParam = LPARAM(LONG(bits + 1));
}

// The character that a waiting key-down made travels right behind it: a folded repeat of the
// same character adds to its count.
bool FoldCharacter(std::deque<MSG>::iterator keyDown, WPARAM character) {
    auto next = keyDown + 1;
    if (next == g_queue.end() || next->hwnd != keyDown->hwnd || next->message != WM_CHAR ||
        next->wParam != character)
        return false;
    AddRepeat(*next);
    return true;
}

// A key whose auto-repeat was just folded into its waiting key-down; the text that SDL sends
// right after the repeat folds into that key-down's character.
struct FoldedRepeat {
    HWND hwnd = nullptr;
    WPARAM virtualKey = 0;
};

LPARAM PackPoint(int x, int y) { return LPARAM(DWORD(WORD(x)) | (DWORD(WORD(y)) << 16)); }

// The buttons and modifier keys as they were at the event being translated, not as they are
// when the queue is read: a drag's motions carry the button held then.
Uint32 g_buttons = 0;     // SDL's button mask, from the pointer's events
SDL_Keymod g_modifiers{}; // from the keyboard's events
bool g_modifiersKnown = false;

WPARAM MouseKeyFlags() {
    const SDL_Keymod modifiers = g_modifiersKnown ? g_modifiers : SDL_GetModState();
    WPARAM flags = 0;
    if (g_buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (g_buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (g_buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

// The newest waiting message when it is of this kind and window, for folding into.
MSG* FoldableTail(HWND hwnd, UINT message) {
    if (g_queue.empty() || g_queue.back().hwnd != hwnd || g_queue.back().message != message) return nullptr;
    return &g_queue.back();
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
    HWND hwnd = platform::FindWindowBySdlId(event.windowID);
    if (!hwnd) return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: Post(hwnd, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: Post(hwnd, WM_PAINT, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        hwnd->minimized = false; // a window with the focus is not minimised, whatever came first
        Post(hwnd, WM_ACTIVATEAPP, 1, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Post(hwnd, WM_ACTIVATEAPP, 0, 0); break;
    // The window's real state, whoever changed it (the window manager, a user at the taskbar).
    case SDL_WINDOWEVENT_MINIMIZED: hwnd->minimized = true; break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: hwnd->minimized = false; break;
    default: break;
    }
}

FoldedRepeat TranslateKeyEvent(const SDL_KeyboardEvent& event) {
    g_modifiers = SDL_Keymod(event.keysym.mod);
    g_modifiersKnown = true;
    HWND hwnd = platform::FindWindowBySdlId(event.windowID);
    int virtualKey = platform::VirtualKeyOf(event.keysym);
    if (!hwnd || virtualKey == 0) return {};

    bool down = event.type == SDL_KEYDOWN;
    bool system = virtualKey == VK_MENU || virtualKey == VK_F10 || (event.keysym.mod & KMOD_ALT);
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    bool makesCharacter = down && !system &&
                          (virtualKey == VK_TAB || virtualKey == VK_BACK || virtualKey == VK_RETURN ||
                           virtualKey == VK_ESCAPE);
    if (down && event.repeat) {
        auto waiting = WaitingKeyDown(hwnd, message, WPARAM(virtualKey));
        if (waiting != g_queue.end()) {
            AddRepeat(*waiting);
            if (makesCharacter) FoldCharacter(waiting, WPARAM(virtualKey));
            return FoldedRepeat{hwnd, WPARAM(virtualKey)};
        }
    }

    DWORD lParam = 1 | (DWORD(platform::ScanCodeOf(event.keysym.scancode) & 0xFF) << 16);
    if (platform::IsExtendedKey(event.keysym.scancode)) lParam |= 1u << 24;
    if (!down || event.repeat) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    Post(hwnd, message, WPARAM(virtualKey), LPARAM(LONG(lParam)));

    // SDL sends no text for these keys; Windows makes characters of them.
    if (makesCharacter) Post(hwnd, WM_CHAR, WPARAM(virtualKey), LPARAM(LONG(lParam)));
    return {};
}

// One WM_CHAR per character; characters beyond Latin-1 have no single-byte code and become '?'.
// The text of a folded repeat folds into the character of the key-down it was folded into.
void TranslateTextEvent(const SDL_TextInputEvent& event, const FoldedRepeat& folded) {
    HWND hwnd = platform::FindWindowBySdlId(event.windowID);
    if (!hwnd) return;
    std::vector<WPARAM> characters;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(event.text);
    for (size_t i = 0; text[i];) {
        unsigned lead = text[i];
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        unsigned codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) {
                length = k;
                codePoint = '?';
                break;
            }
            codePoint = (codePoint << 6) | (text[i + k] & 0x3F);
        }
        i += size_t(length);
        characters.push_back(WPARAM(codePoint < 0x100 ? codePoint : '?'));
    }
    if (folded.hwnd == hwnd && characters.size() == 1) {
        auto waiting = WaitingKeyDown(hwnd, WM_KEYDOWN, folded.virtualKey);
        if (waiting != g_queue.end() && FoldCharacter(waiting, characters[0])) return;
    }
    for (WPARAM character : characters) Post(hwnd, WM_CHAR, character, 1);
}

void TranslateMouseButton(const SDL_MouseButtonEvent& event) {
    if (event.type == SDL_MOUSEBUTTONDOWN)
        g_buttons |= SDL_BUTTON(event.button);
    else
        g_buttons &= ~SDL_BUTTON(event.button);
    HWND hwnd = platform::FindWindowBySdlId(event.windowID);
    if (!hwnd) return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (event.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    SDL_Point client = platform::WindowToClient(hwnd, event.x, event.y);
    Post(hwnd, message, MouseKeyFlags(), PackPoint(client.x, client.y));
}

void TranslateMouseMotion(const SDL_MouseMotionEvent& event) {
    g_buttons = event.state;
    HWND hwnd = platform::FindWindowBySdlId(event.windowID);
    if (!hwnd) return;
    SDL_Point client = platform::WindowToClient(hwnd, event.x, event.y);
    const MSG motion{hwnd, WM_MOUSEMOVE, MouseKeyFlags(), PackPoint(client.x, client.y), SDL_GetTicks(), {}};
    MSG* waiting = FoldableTail(hwnd, WM_MOUSEMOVE);
    if (waiting && waiting->wParam == motion.wParam) {
        GetCursorPos(&waiting->pt);
        waiting->lParam = motion.lParam;
        waiting->time = motion.time;
        return;
    }
    Post(hwnd, WM_MOUSEMOVE, motion.wParam, motion.lParam);
}

void TranslateMouseWheel(const SDL_MouseWheelEvent& event) {
    HWND hwnd = platform::FindWindowBySdlId(event.windowID);
    if (!hwnd || event.y == 0) return;
    int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    int delta = notches * WHEEL_DELTA;
    POINT cursor{};
    GetCursorPos(&cursor);
    const WPARAM flags = MouseKeyFlags();
    // The delta is a signed 16-bit count of WHEEL_DELTA steps: several notches travel as one.
    MSG* waiting = FoldableTail(hwnd, WM_MOUSEWHEEL);
    if (waiting && LOWORD(waiting->wParam) == flags) {
        const int sum = short(HIWORD(waiting->wParam)) + delta;
        if (sum >= -32768 && sum <= 32767) {
            waiting->wParam = (WPARAM(WORD(sum)) << 16) | flags;
            waiting->lParam = PackPoint(cursor.x, cursor.y);
            waiting->pt = cursor;
            waiting->time = SDL_GetTicks();
            return;
        }
    }
    Post(hwnd, WM_MOUSEWHEEL, (WPARAM(WORD(delta)) << 16) | flags, PackPoint(cursor.x, cursor.y));
}

// An end signal closes every window, as the user's close does; with no window left to close,
// the thread's loop is told to quit.
void TakeEndSignal() {
    if (!platform::TakeEndSignal()) return;
    std::vector<HWND> windows = platform::AllWindows();
    for (HWND hwnd : windows) Post(hwnd, WM_CLOSE, 0, 0);
    if (windows.empty()) PostQuitMessage(0);
}

void PumpWindowSystem() {
    TakeEndSignal();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event event;
    FoldedRepeat justFolded;
    while (SDL_PollEvent(&event)) {
        FoldedRepeat folded = justFolded; // only for the event right after the repeat
        justFolded = FoldedRepeat{};
        switch (event.type) {
        case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: justFolded = TranslateKeyEvent(event.key); break;
        case SDL_TEXTINPUT: TranslateTextEvent(event.text, folded); break;
        case SDL_MOUSEMOTION: TranslateMouseMotion(event.motion); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: TranslateMouseButton(event.button); break;
        case SDL_MOUSEWHEEL: TranslateMouseWheel(event.wheel); break;
        default: break;
        }
    }
}

} // namespace

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    if (g_queue.empty()) PumpWindowSystem();
    if (g_queue.empty()) return FALSE;
    if (msg) *msg = g_queue.front();
    if (removeFlags & PM_REMOVE) g_queue.pop_front();
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    while (g_queue.empty()) {
        PumpWindowSystem();
        if (!g_queue.empty()) break;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_WaitEventTimeout(nullptr, 50);
        else
            SDL_Delay(10);
    }
    MSG taken = g_queue.front();
    g_queue.pop_front();
    if (msg) *msg = taken;
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) { return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN); }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !IsWindow(msg->hwnd)) return 0;
    return msg->hwnd->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !IsWindow(hwnd)) return FALSE;
    Post(hwnd, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd)) return 0;
    return hwnd->procedure(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, WPARAM(exitCode), 0); }
