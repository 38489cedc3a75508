#pragma once
// The basic types of the Windows API that the engine is written against. The engine's public
// headers need only these, so they are installed with them in one file: the system's own on
// Windows, the stand-in's here.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef int64_t LONGLONG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// Handles are opaque pointers to the stand-in's own records.
struct PlatformWindow;
typedef PlatformWindow* HWND;
struct PlatformDeviceContext;
typedef PlatformDeviceContext* HDC;
struct PlatformInstance;
typedef PlatformInstance* HINSTANCE;
typedef HINSTANCE HMODULE;
struct PlatformCursor;
typedef PlatformCursor* HCURSOR;
struct PlatformIcon;
typedef PlatformIcon* HICON;
struct PlatformBrush;
typedef PlatformBrush* HBRUSH;
typedef void* HGDIOBJ;
struct PlatformMenu;
typedef PlatformMenu* HMENU;

#define LOWORD(l) ((WORD)(((UINT_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((UINT_PTR)(l)) >> 16) & 0xffff))
#endif
