// The desktop, full screen and the focus through Win32.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/d3d7/PresentTarget.h"
#include "platform/windows/d3d7/Screen.h"

namespace d3d7 {

namespace {

// The picture size of each window that shows a full-screen picture.
std::map<HWND, SIZE> g_pictures;

struct FocusWatch {
    HWND window;
    void (*focusChanged)(void* context, bool focused);
    void* context;
};
std::vector<FocusWatch> g_watches;
HHOOK g_hook = nullptr;

// Sees the messages sent to the thread's windows before they do; the application's activation
// is what takes the display from an exclusive window.
LRESULT CALLBACK OnMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (message->message == WM_ACTIVATEAPP) {
            const bool active = message->wParam != FALSE;
            bool watched = false;
            const std::vector<FocusWatch> watches = g_watches; // a handler may stop its watch
            for (const FocusWatch& watch : watches) {
                if (watch.window != message->hwnd) continue;
                watched = true;
                watch.focusChanged(watch.context, active);
            }
            // Activation comes as sent messages, for which GetMessage does not return: a loop
            // that waits there for the window to be in the foreground again would sleep on until
            // some input came. A posted message wakes it.
            if (watched && active) PostMessageA(message->hwnd, WM_NULL, 0, 0);
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

} // namespace

bool DesktopSize(int* width, int* height) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    if (w <= 0 || h <= 0) return false;
    *width = w;
    *height = h;
    return true;
}

int DesktopBits() {
    DEVMODEA desktop{};
    desktop.dmSize = sizeof(desktop);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) return 0;
    return int(desktop.dmBitsPerPel);
}

void ShowFullScreen(HWND window, int width, int height) {
    g_pictures[window] = SIZE{width, height};
    // A window that keeps its frame (DDSCL_NOWINDOWCHANGES) stays where it is.
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_POPUP)) return;
    SetWindowPos(window, HWND_TOP, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void EndFullScreen(HWND window) { g_pictures.erase(window); }

void StepAside(HWND window, bool modeSwitched) {
    if (modeSwitched) ChangeDisplaySettingsA(nullptr, 0);
    // Not activated: the focus is already going to the other application.
    ShowWindow(window, SW_SHOWMINNOACTIVE);
}

void ComeBack(HWND window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
}

void StartFocusWatch(HWND window, void (*focusChanged)(void* context, bool focused), void* context) {
    if (!g_hook) g_hook = SetWindowsHookExA(WH_CALLWNDPROC, OnMessage, nullptr, GetCurrentThreadId());
    g_watches.push_back(FocusWatch{window, focusChanged, context});
}

void StopFocusWatch(void* context) {
    g_watches.erase(std::remove_if(g_watches.begin(), g_watches.end(),
                                   [context](const FocusWatch& watch) { return watch.context == context; }),
                    g_watches.end());
    if (g_watches.empty() && g_hook) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
}

POINT PictureOffset(HWND window) {
    auto found = g_pictures.find(window);
    RECT client{};
    if (found == g_pictures.end() || !GetClientRect(window, &client)) return POINT{0, 0};
    return POINT{std::max<LONG>(0, (client.right - found->second.cx) / 2),
                 std::max<LONG>(0, (client.bottom - found->second.cy) / 2)};
}

void PaintBorder(HWND window, HDC dc) {
    auto found = g_pictures.find(window);
    RECT client{};
    if (found == g_pictures.end() || !GetClientRect(window, &client)) return;
    const POINT at = PictureOffset(window);
    if (at.x == 0 && at.y == 0) return;
    const LONG right = at.x + found->second.cx, bottom = at.y + found->second.cy;
    const RECT strips[] = {{0, 0, client.right, at.y},
                           {0, bottom, client.right, client.bottom},
                           {0, at.y, at.x, bottom},
                           {right, at.y, client.right, bottom}};
    auto* black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (const RECT& strip : strips)
        if (strip.left < strip.right && strip.top < strip.bottom) FillRect(dc, &strip, black);
}

} // namespace d3d7
