#pragma once
// Display-mode switching for full screen, shared by both windows.
#include "platform/shared/Windows.h"

// Switches the desktop to width × height at bitsPerPixel (16 when that is 0 or less), asking
// for 75 Hz first and any refresh rate second. A width or height below 1 changes only the
// colour depth. The mode in force before the switch is saved into savedMode, for restoring.
bool ChangeDesktopMode(DEVMODEA* savedMode, short width, short height, short bitsPerPixel);

// Shows the platform cursor, whatever hid it before.
void ShowSystemCursor();
