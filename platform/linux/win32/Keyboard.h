#pragma once
// Keyboard state and the operating-system version that decides the key codes of Shift and Control.
#include "platform/shared/Types.h"

BOOL SetKeyboardState(BYTE* state);
BOOL GetKeyboardState(BYTE* state);

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

const DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
const DWORD VER_PLATFORM_WIN32_NT = 2;

// This platform behaves like the NT family: Shift and Control arrive as the generic codes.
BOOL GetVersionExA(OSVERSIONINFOA* info);
