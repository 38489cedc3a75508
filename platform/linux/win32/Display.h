#pragma once
// Display modes: what the screen shows now, and switching it for full screen.
#include "platform/shared/Types.h"

struct DEVMODEA {
    WORD dmSize;
    DWORD dmFields;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

const DWORD DM_BITSPERPEL = 0x00040000;
const DWORD DM_PELSWIDTH = 0x00080000;
const DWORD DM_PELSHEIGHT = 0x00100000;
const DWORD DM_DISPLAYFREQUENCY = 0x00400000;

const DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
const DWORD CDS_FULLSCREEN = 0x00000004;

const LONG DISP_CHANGE_SUCCESSFUL = 0;
const LONG DISP_CHANGE_FAILED = -1;
const LONG DISP_CHANGE_BADMODE = -2;

// ENUM_CURRENT_SETTINGS fills the mode in force; other numbers walk the modes the display offers.
BOOL EnumDisplaySettingsA(const char* deviceName, DWORD modeNumber, DEVMODEA* mode);
// A null mode, or one with no fields, returns to the desktop's own mode. Full-screen windows
// follow the mode in force: in a mode of their size they fill the screen; otherwise they cover
// the desktop and show their picture centred.
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
