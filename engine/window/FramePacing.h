#pragma once
// The end of both windows' flips: the frame cap and the wait for the foreground.
#include <cstdint>

#include "platform/shared/Windows.h"

// With a positive frame interval, spins on the clock until that many milliseconds have passed
// since *lastFlip (when the frame began within the interval); then *lastFlip becomes now.
void WaitOutFrameInterval(int32_t frameInterval, uint32_t frameStart, uint32_t* lastFlip);

// While the window exists and is not the foreground window, takes and dispatches its thread's
// messages, blocking between them. A close request (the window's quit flag set by a message)
// or a quit message ends the wait too: a program asked to end must not wait for the focus.
// Only a window that has been the foreground window (*hadForeground, kept by the caller from
// one flip to the next) waits: one that the desktop never gives the focus (no keyboard, a
// compositor that keeps it elsewhere) draws on instead of waiting for ever.
void WaitForForeground(HWND window, const bool& quit, bool* hadForeground);
