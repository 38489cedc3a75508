#pragma once
// WGL, the OpenGL context of a window: the system's own on Windows, our stand-in elsewhere. The
// one place that tells the two apart.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <GL/gl.h>
#include <GL/wglext.h>
// The system exports it only through wglGetProcAddress; our Windows side defines it so that
// callers need not look it up (it answers "" when the driver has none).
extern "C" const char* WINAPI wglGetExtensionsStringEXT(void);
#else
#include "platform/linux/wgl/StandIn.h"
#endif
