#pragma once
// The program's message boxes. Every box's text also goes to standard error, so a run without a
// desktop still tells what went wrong; tests replace the box itself to record it instead of
// blocking on it.
#include "platform/shared/Windows.h"

namespace platform {

// Shows a modal box (the system's, or the shower set below) after copying its text to standard
// error. Answers as MessageBoxA does.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

} // namespace platform

typedef int (*MessageBoxShower)(HWND owner, const char* text, const char* caption, UINT type);
// Replaces the function that shows the boxes and returns the one before; null restores the
// system's box.
MessageBoxShower SetMessageBoxShower(MessageBoxShower shower);
