#pragma once
// The stand-in for WGL: the OpenGL context of a window (pixel format, context, swap and swap
// interval). The OpenGL 1.1 calls themselves come from the system's <GL/gl.h>. Included through
// platform/shared/Wgl.h.
#include "platform/shared/Types.h"

struct PIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift;
    BYTE cAlphaBits, cAlphaShift;
    BYTE cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};

const DWORD PFD_DOUBLEBUFFER = 0x00000001;
const DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
const DWORD PFD_SUPPORT_OPENGL = 0x00000020;
const BYTE PFD_TYPE_RGBA = 0;
const BYTE PFD_MAIN_PLANE = 0;

struct PlatformGLContext;
typedef PlatformGLContext* HGLRC;
typedef void (*PROC)();

// The format closest to the request: its depth buffer as asked (none for cDepthBits 0), at the
// screen's colour.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
// Set once per window, before its context is made; setting another format later fails.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
// Fills the descriptor of a format (the buffers the driver gave, for the window's own format once
// a context was current on it) and returns how many formats there are; 0 for a bad format.
int DescribePixelFormat(HDC dc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* descriptor);
HGLRC wglCreateContext(HDC dc);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglDeleteContext(HGLRC context);
// "wglSwapIntervalEXT" is answered only where the swap interval can really be set.
PROC wglGetProcAddress(const char* name);
// Holds "WGL_EXT_swap_control" where the swap interval can be set, and nothing else.
const char* wglGetExtensionsStringEXT();
BOOL SwapBuffers(HDC dc);

typedef BOOL (*PFNWGLSWAPINTERVALEXTPROC)(int interval);

