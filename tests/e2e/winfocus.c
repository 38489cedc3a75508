/* A small Windows program for the end-to-end tests under Wine, for what only a program on Wine's
 * own desktop can do there (in a virtual desktop, X focus changes do not reach the programs):
 *   winfocus away SECONDS   show a window of its own in the foreground for SECONDS, then end
 *   winfocus back TITLE     bring the top-level window titled TITLE to the foreground, as a
 *                           click on its taskbar button does (restored when minimised)
 *   winfocus state TITLE    print "minimised" or "shown" for that window, and the display's mode
 *                           as WIDTHxHEIGHT
 * Exits 1 when the window is not found or the request fails, 2 on bad usage. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static LRESULT CALLBACK ThiefProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

static int Away(int seconds) {
    WNDCLASSA windowClass = {0};
    windowClass.lpfnWndProc = ThiefProcedure;
    windowClass.lpszClassName = "FocusThief";
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("FocusThief", "Focus thief", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                NULL, NULL, NULL, NULL);
    if (!window) return 1;
    SetForegroundWindow(window);
    DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < (DWORD)seconds * 1000) {
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(20);
    }
    DestroyWindow(window);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "away") == 0) return Away(atoi(argv[2]));
    if (argc != 3 || (strcmp(argv[1], "back") != 0 && strcmp(argv[1], "state") != 0)) {
        fprintf(stderr, "usage: winfocus away SECONDS | back TITLE | state TITLE\n");
        return 2;
    }
    HWND window = FindWindowA(NULL, argv[2]);
    if (!window) {
        fprintf(stderr, "winfocus: no window titled %s\n", argv[2]);
        return 1;
    }
    if (strcmp(argv[1], "back") == 0) {
        if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
        return SetForegroundWindow(window) ? 0 : 1;
    }
    DEVMODEA mode = {0};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode)) return 1;
    printf("%s %lux%lu\n", IsIconic(window) ? "minimised" : "shown", mode.dmPelsWidth, mode.dmPelsHeight);
    return 0;
}
