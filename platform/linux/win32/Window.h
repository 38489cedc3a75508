#pragma once
// Window classes, top-level windows, painting, cursor and screen geometry.
#include "platform/shared/Types.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

typedef WORD ATOM;

// Window styles.
const DWORD WS_OVERLAPPED = 0x00000000;
const DWORD WS_POPUP = 0x80000000;
const DWORD WS_VISIBLE = 0x10000000;
const DWORD WS_MINIMIZE = 0x20000000;
const DWORD WS_CAPTION = 0x00C00000;
const DWORD WS_SYSMENU = 0x00080000;
const DWORD WS_MINIMIZEBOX = 0x00020000;

const int GWL_STYLE = -16;
const int GWLP_USERDATA = -21;

// ShowWindow commands.
const int SW_HIDE = 0;
const int SW_SHOWNORMAL = 1;
const int SW_SHOWMINIMIZED = 2;
const int SW_SHOW = 5;
const int SW_MINIMIZE = 6;
const int SW_RESTORE = 9;

const int SM_CXSCREEN = 0;
const int SM_CYSCREEN = 1;

// Stock objects and the one predefined cursor the engine uses.
const int BLACK_BRUSH = 4;
const int NULL_BRUSH = 5;
#define IDC_ARROW (reinterpret_cast<const char*>(32512))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<const char*>(static_cast<UINT_PTR>(static_cast<WORD>(i))))

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowTextA(HWND hwnd, const char* text);
int GetWindowTextA(HWND hwnd, char* text, int size);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
// Pointer-sized variants: user data holds a pointer on this 64-bit platform.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The frame is drawn by the window manager outside the client area, so the window rectangle
// equals the client rectangle.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL GetClientRect(HWND hwnd, RECT* rect);
int GetSystemMetrics(int index);

HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// Top-level windows only: the window with the keyboard focus is the foreground window.
HWND GetFocus();
// Gives the window the keyboard focus (once it is shown); returns the window that had it.
HWND SetFocus(HWND hwnd);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HGDIOBJ GetStockObject(int object);
HICON LoadIconA(HINSTANCE instance, const char* name);

HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
