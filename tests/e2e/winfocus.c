/* A small Windows program for the end-to-end tests under Wine: another program that takes the
 * focus on Wine's own desktop and gives it back, where X focus changes do not reach the
 * programs (a virtual desktop):
 *   winfocus away SECONDS TITLE
 * prints the state of the top-level window titled TITLE and the display's mode before
 * ("before: shown 800x600"), then shows a window of its own in the foreground and prints them
 * a second later ("away: minimised 1024x768"); after SECONDS it brings TITLE back to the
 * foreground as a click on its taskbar button does (restored when minimised) and prints them
 * half a second later ("back: shown 800x600"). Starting a program under Wine takes seconds, so
 * one run does it all. Exits 1 when the window is not found or the focus cannot be given back,
 * 2 on bad usage. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static void Pump(DWORD milliseconds) {
    DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(20);
    }
}

static void PrintState(const char* when, HWND window) {
    DEVMODEA mode = {0};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &mode)) mode.dmPelsWidth = mode.dmPelsHeight = 0;
    printf("%s: %s %lux%lu\n", when, IsIconic(window) ? "minimised" : "shown", mode.dmPelsWidth, mode.dmPelsHeight);
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc != 4 || strcmp(argv[1], "away") != 0 || atoi(argv[2]) < 2) {
        fprintf(stderr, "usage: winfocus away SECONDS TITLE (SECONDS at least 2)\n");
        return 2;
    }
    HWND target = FindWindowA(NULL, argv[3]);
    if (!target) {
        fprintf(stderr, "winfocus: no window titled %s\n", argv[3]);
        return 1;
    }
    PrintState("before", target);

    WNDCLASSA windowClass = {0};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "FocusThief";
    windowClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&windowClass);
    HWND thief = CreateWindowA("FocusThief", "Focus thief", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, NULL, NULL,
                               NULL, NULL);
    if (!thief) return 1;
    SetForegroundWindow(thief);
    Pump(1000);
    PrintState("away", target);
    Pump((DWORD)atoi(argv[2]) * 1000 - 1000);

    DestroyWindow(thief);
    if (IsIconic(target)) ShowWindow(target, SW_RESTORE);
    if (!SetForegroundWindow(target)) return 1;
    Pump(500);
    PrintState("back", target);
    return 0;
}
